// The screens as a working roastery sees them: connected to its cloud, with a schedule in every
// state, team, beans, lots, listings, profiles, cuppings and a finished roast, each destination's
// screen and the dialogs of its records swept with the checks of readableScreens.js. Only the page's
// own clicks, keys, evaluations and screenshots are used, so the same sweep can drive another engine.
import assert from 'node:assert/strict'
import { seedCatalogue } from '../support/cloudRoutes/catalogue.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { finishedRoast } from '../support/finishedRoast.js'
import { animationsDone, closePage, openPage, screenChecker, settle } from './readableScreens.js'
import { startProgram } from './support.js'

const TOKEN = 'qmr_live_readableRecords-7Q'
const ACTIVE_DIALOGS = '.v-dialog.v-overlay--active'

const localDay = (offsetDays = 0, from = new Date()) => {
  const d = new Date(from)
  d.setDate(d.getDate() + offsetDays)
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}

// One day is written the same way on every screen and in every language: the English month's
// first three letters, the day and the year ("Dec 16 2026").
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']
const writtenDay = (day) => {
  const [year, month, date] = day.split('-').map(Number)
  return `${MONTHS[month - 1]} ${date} ${year}`
}

// Names are proper names, as a roastery's own are: no words of the page's catalogue.
// One schedule row in each display state, so every status chip is drawn: planning, ready, roasting,
// roasted, complete and cancelled.
export const SCHEDULE_STATES = [
  ['planning', { status: 'planned', weight_state: 'pending' }],
  ['ready', { status: 'planned', weight_state: 'weighed_out' }],
  ['roasting', { status: 'active', weight_state: 'weighed_out' }],
  ['roasted', { status: 'roasted', weight_state: 'weighed_out' }],
  ['complete', { status: 'done', weight_state: 'weighed_out' }],
  ['cancelled', { status: 'cancelled', weight_state: 'pending' }],
]

/** Fills a fake cloud's store with what a roastery keeps there. */
export function seedRoastery(store) {
  const operators = ['Ana Souza', 'Benedikt Hoffmann']
  const machines = ['Kaffa 15', 'Sidamo 12']
  store.team ??= { rows: [], nextId: 100 }
  store.marketListings ??= []
  store.coffeeProfiles ??= []
  store.cuppings ??= []
  store.schedule.rows.push(
    ...SCHEDULE_STATES.map(([, state], i) => ({
      id: 901 + i,
      green: i % 2 ? 'Ethiopia Guji Shakiso' : 'Kenya Kiambu AA',
      weight: '12.0 kg',
      date: localDay(0),
      time: `${String(8 + i).padStart(2, '0')}:00`,
      batch_number: `KE-${901 + i}`,
      machine: machines[i % 2],
      operator: operators[i % 2],
      profile: 'Nyeri Gatomboya',
      ...state,
    })),
  )
  store.team.rows.push(
    { id: 11, name: operators[0], email: 'ana@example.com', is_admin: true, is_super_admin: false, is_master: true, suspended_at: null },
    { id: 12, name: operators[1], email: 'ben@example.com', is_admin: false, is_super_admin: false, is_master: false, suspended_at: null },
  )
  seedCatalogue(store, {
    suppliers: [{ id: 21, data: { name: 'Nordkaffe Oy', country: 'Norway' } }],
    beans: [
      { id: 41, data: { name: 'Kenya Kiambu AA', country: 'Kenya', process: 'Washed', supplier_id: 21, batch_prefix: 'KE' } },
      { id: 42, data: { name: 'Ethiopia Guji Shakiso', country: 'Ethiopia', process: 'Natural', supplier_id: 21 } },
    ],
    locations: [{ id: 51, data: { name: 'R-7' } }],
    lots: [
      { id: 61, bean_id: 41, lot_number: 'KE-61', available_kg: 48.5, warehouse_location_id: 51 },
      { id: 62, bean_id: 42, lot_number: 'ET-62', available_kg: 20, warehouse_location_id: 51 },
    ],
  })
  store.marketListings.push({
    id: 201,
    bean_snapshot: { name: 'Kochere', country: 'Ethiopia', process: 'Washed', producer: 'Tesfaye', sca_score: 87.25 },
    weight_available_grams: 10000,
    weight_sold_grams: 0,
    price_per_kg: 9.5,
    shipping_from_country: 'Germany',
  })
  store.coffeeProfiles.push({
    id: 12,
    name: 'Nyeri Gatomboya',
    description: 'Gatomboya AB',
    is_active: true,
    target_first_crack_time_seconds: 585,
    target_drop_temperature: 212,
    curve_points: { samples: [{ t: 0, bt: 200, et: 230 }, { t: 60, bt: 120, et: 220 }, { t: 585, bt: 196, et: 240 }, { t: 700, bt: 210, et: 245 }], events: [] },
    created_at: '2026-02-02T10:00:00Z',
    updated_at: '2026-02-02T10:00:00Z',
  })
  store.cuppings.push({
    id: 31,
    coffee_name_snapshot: 'Kenya Kiambu AA',
    cupper_name_snapshot: operators[0],
    cupping_date: localDay(0),
    total_score: 86.25,
    flavor: 8.25,
    acidity: 8,
    flavor_descriptors: ['apple', 'jasmine', 'praline'],
    updated_at: '2026-03-01T10:00:00Z',
  })
}

const ROAST_UUID = '5b0f3c1e-8d2a-4c6b-9e7f-1a2b3c4d5e6f'
const ROAST_STARTED = new Date(Date.now() - 3600_000)
// A roast of the roastery's own, finished an hour ago, for the roasts screen and its dialogs.
const FINISHED_ROAST = finishedRoast({
  uuid: ROAST_UUID,
  scheduleId: 905,
  startedAt: ROAST_STARTED.toISOString(),
  events: [{ type: 'firstCrackStart', time_seconds: 585 }],
  meta: { bean_name: 'Kenya Kiambu AA', profile_name: 'Nyeri Gatomboya', machine_name: 'Kaffa 15', operator_name: 'Ana Souza', batch_number: 'KE-905' },
})

// What to open on each destination: the record dialogs (`opens`: a selector clicked on the screen),
// and within a dialog the dialog one of its buttons opens (`then`). `ready` is what the screen shows
// once its records have come; `day` the calendar day its records show, written as every screen writes it.
const DESTINATIONS = [
  {
    nav: 'nav-schedule',
    ready: SCHEDULE_STATES.map(([state]) => `[data-testid="status-${state}"]`).join(', '),
    readyCount: SCHEDULE_STATES.length,
    day: () => localDay(0),
    // Finished and cancelled rows show once "Show completed" is ticked.
    prepare: async (page) => {
      const box = '[data-testid="show-completed"] input'
      if (!(await page.evaluate((sel) => document.querySelector(sel).checked, box))) await page.click(box)
      await page.waitForFunction((sel) => document.querySelector(sel).checked, box)
    },
    opens: [
      ...SCHEDULE_STATES.map(([state], i) => ({ what: `row dialog, ${state}`, selector: `[data-testid="schedule-row-${901 + i}"]` })),
      // A planned batch's Edit closes its dialog for the one that moves it to another date or time.
      { what: 'edit of a planned batch', selector: '[data-testid="schedule-row-901"]', via: '[data-testid="row-edit"]', shows: '[data-testid="schedule-edit-dialog"]' },
      { what: 'add roast', selector: '[data-testid="add-roast"]' },
      { what: 'weighing list', selector: '[data-testid="open-weighing-list"]' },
    ],
  },
  {
    nav: 'nav-roasts',
    ready: `[data-testid="roast-row-${ROAST_UUID}"]`,
    day: () => localDay(0, ROAST_STARTED),
    opens: [{ what: 'roast', selector: `[data-testid="roast-row-${ROAST_UUID}"]`, then: { what: 'save as profile', selector: '[data-testid="roast-detail-save-profile"]' } }],
  },
  { nav: 'nav-profiles', ready: '[data-testid^="profile-row-"]', day: () => '2026-02-02', opens: [{ what: 'profile', selector: '[data-testid^="profile-row-"]' }] },
  {
    nav: 'nav-cuppings',
    ready: '[data-testid^="cupping-row-"]',
    day: () => localDay(0),
    opens: [
      { what: 'cupping', selector: '[data-testid^="cupping-row-"]' },
      { what: 'new cupping', selector: '[data-testid="cupping-add"]' },
    ],
  },
  {
    nav: 'nav-green-beans',
    ready: '[data-testid="green-beans-row"]',
    opens: [
      { what: 'bean', selector: '[data-testid="green-beans-row"]' },
      { what: 'add bean', selector: '[data-testid="green-beans-add"]' },
    ],
  },
  { nav: 'nav-buy-green', ready: '[data-testid="listing-row-201"]', opens: [{ what: 'buy', selector: '[data-testid="listing-row-201"]' }] },
  {
    nav: 'nav-inventory',
    ready: '[data-testid="inventory-row"]',
    opens: [
      // A click in the middle of a lot's row may land on its sell or discard button: the row opens from the keyboard.
      { what: 'lot', selector: '[data-testid="inventory-row"]', byKeyboard: true },
      { what: 'sell', selector: '[data-testid="inventory-sell"]' },
      { what: 'receive', selector: '[data-testid="inventory-receive"]' },
    ],
  },
]

/**
 * The sweep of a connected roastery in one theme and locale at `viewport` (the window's smallest by
 * default): every destination with its records and the dialogs they open, and the Preferences
 * sections that show the cloud's records (team, machines, roasting, audit). Every problem is
 * gathered, so one run names them all.
 */
export async function sweepRecordScreens(chromium, colorScheme, locale, { viewport = { width: 1024, height: 700 }, only = null } = {}) {
  // Another engine (the program's own window) brings its own program and page origin.
  const program = await (chromium.startProgram ?? startProgram)()
  const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
  seedRoastery(cloud.store)
  let problems = []
  let page = null
  const size = `${viewport.width}×${viewport.height}`
  try {
    page = await openPage(chromium, program, { viewport, colorScheme, locale })
    const checker = screenChecker(page, locale)
    problems = checker.problems
    const { check } = checker
    const dialogCount = () => page.evaluate((sel) => [...document.querySelectorAll(sel)].filter((d) => d.querySelector('.v-overlay__content')?.checkVisibility()).length, ACTIVE_DIALOGS)
    const waitDialogs = (n) => page.waitForFunction(([sel, want]) => [...document.querySelectorAll(sel)].filter((d) => d.querySelector('.v-overlay__content')?.checkVisibility()).length === want, [ACTIVE_DIALOGS, n], { timeout: 15000 })

    // Opens a dialog with a click, checks it (and the one it leads to), and closes it with Escape.
    // `via` is a button of the dialog first opened that swaps it for the dialog `shows` names.
    const sweepDialog = async (where, { what, selector, then, byKeyboard = false, via = null, shows = null }) => {
      const before = await dialogCount()
      const activeBefore = await page.evaluate((sel) => document.querySelectorAll(sel).length, ACTIVE_DIALOGS)
      const target = page.locator(selector).first()
      if ((await target.count()) === 0) {
        problems.push(`${where}: nothing opens the ${what} dialog (${selector} is missing)`)
        return
      }
      if (byKeyboard) {
        await target.focus()
        await page.keyboard.press('Enter')
      } else {
        await target.click()
      }
      if (via) {
        if (!(await waitDialogs(before + 1).then(() => true, () => false))) throw new Error(`${where}, ${what}: no dialog opened\n${problems.join('\n')}`)
        await page.click(via)
      }
      const opened = await (shows
        ? page.waitForFunction(([sel, dialog, want]) => [...document.querySelectorAll(sel)].filter((d) => d.querySelector('.v-overlay__content')?.checkVisibility()).length === want && document.querySelector(dialog)?.checkVisibility(), [ACTIVE_DIALOGS, shows, before + 1], { timeout: 15000 })
        : waitDialogs(before + 1)
      ).then(() => true, () => false)
      if (!opened) throw new Error(`${where}, ${what}: no dialog opened\n${problems.join('\n')}`)
      await settle(page)
      await check(`${where}, ${what}`)
      await checker.checkFocusedFields(`${where}, ${what}`)
      await checker.checkFieldNames(`${where}, ${what}`)
      await checker.checkTimeFields(`${where}, ${what}`)
      if (then) await sweepDialog(`${where}, ${what}`, then)
      await page.keyboard.press('Escape')
      // Closed means gone from the page's overlays, not only faded: until then it would take the
      // next Escape meant for the dialog beneath it.
      const closed = await page
        .waitForFunction(([sel, want]) => document.querySelectorAll(sel).length === want, [ACTIVE_DIALOGS, activeBefore], { timeout: 15000 })
        .then(() => true, () => false)
      if (!closed) throw new Error(`${where}, ${what}: Escape does not close it\n${problems.join('\n')}`)
      await animationsDone(page)
    }

    await page.waitForSelector('[data-testid="connection-input"]')
    await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    await page.evaluate(([uuid, payload]) => window.__QUILLMOR_IPC__.invoke('roasts_insert', { localUuid: uuid, payloadJson: payload }), [ROAST_UUID, JSON.stringify(FINISHED_ROAST)])

    for (const destination of DESTINATIONS.filter((d) => !only || only.includes(d.nav))) {
      // Through another destination, so the screen reads the records afresh.
      await page.click(`[data-testid="${destination.nav === 'nav-live' ? 'nav-schedule' : 'nav-live'}"]`)
      await page.click(`[data-testid="${destination.nav}"]`)
      await page.waitForSelector(`[data-testid="${destination.nav}"][aria-current="page"]`)
      if (destination.prepare) await destination.prepare(page)
      const shown = await page
        .waitForFunction(([sel, n]) => document.querySelectorAll(sel).length >= n, [destination.ready, destination.readyCount ?? 1], { timeout: 30000 })
        .then(() => true, () => false)
      if (!shown) {
        problems.push(`${size} ${destination.nav}: its records never showed (${destination.ready})`)
        continue
      }
      await settle(page)
      await check(`${size} ${destination.nav}`)
      if (destination.day) {
        // English writes "Dec 17 2026"; every other language its own short form of the day.
        const want = locale.startsWith('en')
          ? writtenDay(destination.day())
          : await page.evaluate(([day, code]) => {
              const [year, month, date] = day.split('-').map(Number)
              const noon = new Date(Date.UTC(2000, month - 1, date, 12))
              noon.setUTCFullYear(year)
              return new Intl.DateTimeFormat(code, { day: 'numeric', month: 'short', year: 'numeric', timeZone: 'UTC' }).format(noon)
            }, [destination.day(), locale])
        const shown = await page.evaluate((text) => document.querySelector('.app-shell__content').innerText.includes(text), want)
        if (!shown) problems.push(`${size} ${destination.nav}: its records' day is not written "${want}" as on every other screen`)
      }
      for (const open of destination.opens) await sweepDialog(`${size} ${destination.nav}`, open)
    }

    if (!only || only.includes('preferences')) {
      await page.click('[data-testid="open-preferences"]')
      await page.waitForSelector('[data-testid="preferences-dialog"]')
      for (const [section, ready] of [
        ['team', '[data-testid="member-row"]'],
        ['machines', '[data-testid="preferences-pane"]'],
        ['roasting', '[data-testid="preferences-pane"]'],
        ['cloud', '[data-testid="preferences-pane"]'],
      ]) {
        await page.click(`[data-testid="pref-section-${section}"]`)
        await page.waitForSelector(`[data-testid="preferences-dialog"][data-section="${section}"]`)
        await page.waitForSelector(ready)
        await settle(page)
        await check(`${size} Preferences, ${section}`)
        await checker.checkFocusedFields(`${size} Preferences, ${section}`, '[data-testid="preferences-pane"]')
        await checker.checkTimeFields(`${size} Preferences, ${section}`, '[data-testid="preferences-pane"]')
      }
      await page.keyboard.press('Escape')
      await page.waitForSelector('[data-testid="preferences-dialog"]', { state: 'hidden' })
    }
    problems.push(...page.pageErrors.map((error) => `page error: ${error}`))
  } finally {
    // The page goes before its program, so it never shows the program gone.
    await closePage(page)
    await cloud.close()
    await program.stop()
  }
  assert.deepEqual(problems, [], `${locale}, ${colorScheme} theme, ${size}`)
}
