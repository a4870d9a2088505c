// The screens as a new user meets them, in Chromium against the real core: every text readable and
// every control marked under keyboard focus (the connect screen, the frame and each destination's
// screen, each Preferences section), dialogs that hand the focus back, a connect form that stays
// put. Each test file runs one part in one theme, so they run side by side.
import assert from 'node:assert/strict'
import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { contrastProblems, fieldNameProblems, focusProblems, glyphlessIcons, layoutProblems, namelessControls, overlappingTexts, spinButtonLabelProblems, timeFieldProblems } from './a11y.js'
import { watchPageActivity } from './pageActivity.js'
import { markDrawnPlaceholders } from './placeholders.js'
import { quickenAnimations, startProgram } from './support.js'

const DIALOG = '.v-dialog.v-overlay--active .v-overlay__content'
const ANIMATION_SPEED = 10

export async function openPage(chromium, program, options) {
  // The program's own window is its page (../window/webdriver_page.js).
  if (program.openPage) return program.openPage(options)
  const context = await chromium.browser.newContext({ locale: 'en-GB', ...options })
  const page = await context.newPage()
  page.pageErrors = []
  page.on('pageerror', (error) => page.pageErrors.push(String(error)))
  page.activity = watchPageActivity(page)
  // Every screen is measured at rest, once its transitions and animations have ended, and the
  // engine draws a frame for every step of them while the sweep waits: they run faster, so the
  // page comes to the same rest in a fraction of the frames. Timers keep their time. The speed
  // holds while the session that set it stays open, which it does for the page's life.
  await quickenAnimations(page, ANIMATION_SPEED)
  await page.goto(program.url, { waitUntil: 'load' })
  return page
}

// A sweep's page closed with its browser context once the sweep is done with it. A page whose
// program has gone shows its loading bars for good, and the browser draws their every frame while
// the file's next sweeps run on it. The program's own window closes with its program.
export async function closePage(page) {
  if (typeof page?.context === 'function') await page.context().close()
}

// Everything a screen owes its user, checked on what is shown now; the Tab walk covers `within`.
async function assertReadableAndReachable(page, what, within = 'body') {
  await animationsDone(page)
  assert.deepEqual(await contrastProblems(page), [], `${what}: contrast`)
  const focus = await focusProblems(page, { within })
  assert.deepEqual(focus.problems, [], `${what}: focus marks`)
  assert.deepEqual(await namelessControls(page), [], `${what}: accessible names`)
  assert.deepEqual(await glyphlessIcons(page), [], `${what}: icons without a glyph`)
  return focus.stops
}

// Colours are measured as they rest: a dialog or list still fading in shows passing shades.
// Endless animations (progress spinners) are left out, since they never end. A click's ripple
// grows, and timers of its own fade it as it ends growing and then take it away; where animations
// run faster than timers (openPage), it would rest fully grown in between, so until it is gone it
// counts as motion.
export const animationsDone = (page) =>
  page.evaluate(async (untilRipplesGone) => {
    const deadline = Date.now() + 5000
    for (;;) {
      // Styles are brought up to date first: a transition that a change just asked for exists only
      // once they are, and a busy engine may not have got to them yet.
      void document.documentElement.offsetHeight
      const running = document
        .getAnimations()
        .filter((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity)
      const rippling = untilRipplesGone && document.querySelector('.v-ripple__animation') !== null
      if (running.length === 0 && !rippling) return
      // A starved engine may not have ended them yet: they are measured at their end, as they rest.
      if (Date.now() > deadline) return running.forEach((a) => a.finish())
      if (running.length === 0) await new Promise((r) => setTimeout(r, 20))
      else await Promise.race([Promise.all(running.map((a) => a.finished.catch(() => {}))), new Promise((r) => setTimeout(r, 250))])
    }
  }, (page.animationSpeed ?? 1) > 1)

// A screen just opened at rest, as its checks need it: the script of its part has come, every native
// call it made for its records is answered, and the page has drawn what the answers brought. An
// answer may lead to another call, so the quiet is confirmed after that drawing. The program's own
// window cannot be watched for its traffic: there the screen is given a moment instead.
export async function settle(page) {
  if (!page.activity) return page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)))
  for (;;) {
    await page.activity.idle()
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))))
    if (page.activity.isIdle()) return
  }
}
export const activeTestId = (page) => page.evaluate(() => document.activeElement?.closest('[data-testid]')?.dataset.testid ?? null)
const tooltipShown = () => [...document.querySelectorAll('.v-tooltip .v-overlay__content')].some((el) => el.checkVisibility())

/** The connect screen, its finder dialog, the frame and every destination, in one theme. */
export async function assertConnectAndFrameReadable(chromium, colorScheme) {
  const program = await startProgram()
  try {
    // 1280 × 1000: the whole connect screen is in view, so every text on it is measured.
    const page = await openPage(chromium, program, { viewport: { width: 1280, height: 1000 }, colorScheme })
    await page.waitForSelector('[data-testid="connection-input"]')
    const stops = await assertReadableAndReachable(page, 'connect screen')
    // The six carousel dots are one stop; the arrow keys move between them.
    assert.equal(stops.filter((stop) => stop.startsWith('[feature-dots]')).length, 1, stops.join('\n'))
    assert.ok(stops.some((stop) => stop.includes('connection-input')))

    // The placeholder's example is shown whole, at this size and at the window's smallest.
    for (const width of [1280, 960]) {
      await page.setViewportSize({ width, height: 1000 })
      const fit = await page.$eval('[data-testid="connection-input"] input', (input) => {
        const style = getComputedStyle(input)
        const context = new OffscreenCanvas(1, 1).getContext('2d')
        context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`
        const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)
        return { text: Math.ceil(context.measureText(input.placeholder).width), room }
      })
      assert.ok(fit.text <= fit.room, `placeholder needs ${fit.text} px, the field has ${fit.room} px at ${width} px`)
    }
    await page.setViewportSize({ width: 1280, height: 1000 })

    // A failed attempt marks the field and shows its reason without moving the form's controls.
    const before = await page.locator('[data-testid="connect-button"]').boundingBox()
    const offlineBefore = await page.locator('[data-testid="use-offline"]').boundingBox()
    await page.locator('[data-testid="connection-input"] input').fill('quillmor://not-a-connection')
    await page.click('[data-testid="connect-button"]')
    await page.waitForSelector('[data-testid="connect-error"]')
    assert.deepEqual(await page.locator('[data-testid="connect-button"]').boundingBox(), before)
    assert.deepEqual(await page.locator('[data-testid="use-offline"]').boundingBox(), offlineBefore)
    const input = page.locator('[data-testid="connection-input"] input')
    assert.equal(await input.getAttribute('aria-invalid'), 'true')
    assert.match((await input.getAttribute('aria-describedby')) ?? '', /connect-error/)
    assert.equal(await page.locator('[data-testid="connection-input"] .v-field--error').count(), 1)
    await assertReadableAndReachable(page, 'connect screen with an error')

    // The finder dialog, opened from the keyboard, hands the focus back to its link.
    await page.focus('[data-testid="open-finder"]')
    await page.keyboard.press('Enter')
    await page.waitForSelector('[data-testid="finder-dialog"]')
    await assertReadableAndReachable(page, 'connection finder', DIALOG)
    await page.click('[data-testid="finder-close"]')
    await page.waitForSelector('[data-testid="finder-dialog"]', { state: 'detached' })
    assert.equal(await activeTestId(page), 'open-finder')

    await page.click('[data-testid="use-offline"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    // The frame's own controls once, then every destination's screen as it shows before any
    // record exists.
    await assertReadableAndReachable(page, 'frame', '[data-testid="app-shell"]')
    for (const destination of await page.evaluate(() => [...document.querySelectorAll('.app-shell__rail [data-testid^="nav-"]')].map((el) => el.dataset.testid))) {
      await page.click(`[data-testid="${destination}"]`)
      await page.waitForSelector(`[data-testid="${destination}"][aria-current="page"]`)
      await settle(page)
      await assertReadableAndReachable(page, `frame at ${destination}`, '.app-shell__content')
    }

    // A tooltip shown on hover closes when the dialog its button opens appears.
    await page.hover('[data-testid="open-help"]')
    await page.waitForFunction(tooltipShown)
    await page.click('[data-testid="open-help"]')
    await page.waitForSelector('[data-testid="help-dialog"]')
    await page.waitForFunction(`!(${tooltipShown})()`)
    await page.keyboard.press('Escape')
    await page.waitForSelector('[data-testid="help-dialog"]', { state: 'detached' })
    assert.equal(await activeTestId(page), 'open-help')

    // The connection pill is a button that opens the cloud section.
    const pill = page.locator('[data-testid="connection-pill"]')
    assert.equal(await pill.evaluate((el) => el.tagName), 'BUTTON')
    await pill.focus()
    await page.keyboard.press('Enter')
    await page.waitForSelector('[data-testid="preferences-dialog"][data-section="cloud"]')
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await program.stop()
  }
}

/**
 * Preferences and every one of its sections, opened from the frame's button, in one theme. With
 * `thenLocale`, the language is then chosen in the dialog itself and every section is swept again in
 * it at the window's smallest size (1024 × 700), with the checks of the sweep.
 */
export async function assertPreferencesReadable(chromium, colorScheme, { thenLocale = null } = {}) {
  const program = await startProgram()
  try {
    const page = await openPage(chromium, program, { viewport: { width: 1280, height: 1000 }, colorScheme })
    await page.waitForSelector('[data-testid="use-offline"]')
    await page.click('[data-testid="use-offline"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    // Preferences from the keyboard: every section, then Escape returns to the button.
    await page.focus('[data-testid="open-preferences"]')
    await page.keyboard.press('Enter')
    await page.waitForSelector('[data-testid="preferences-dialog"]')
    await assertReadableAndReachable(page, 'Preferences', DIALOG)
    const sections = await page.evaluate(() => [...document.querySelectorAll('[data-testid^="pref-section-"]')].map((el) => el.dataset.testid.slice('pref-section-'.length)))
    assert.ok(sections.includes('cloud') && sections.includes('about'), sections.join())
    for (const section of sections) {
      await page.click(`[data-testid="pref-section-${section}"]`)
      await page.waitForSelector(`[data-testid="preferences-dialog"][data-section="${section}"]`)
      await settle(page)
      await assertReadableAndReachable(page, `Preferences, ${section}`, '[data-testid="preferences-pane"]')
    }
    if (thenLocale) await sweepPreferencesIn(page, thenLocale, sections)
    await page.keyboard.press('Escape')
    await page.waitForSelector('[data-testid="preferences-dialog"]', { state: 'detached' })
    assert.equal(await activeTestId(page), 'open-preferences')

    assert.deepEqual(page.pageErrors, [])
  } finally {
    await program.stop()
  }
}

// The open Preferences switched to `locale` from its own language list, then each of `sections` at
// 1024 × 700: nothing over another text, cut, unreadable or left in English, no field's name under
// its placeholder while focused.
async function sweepPreferencesIn(page, locale, sections) {
  await page.click('[data-testid="pref-section-appearance"]')
  await page.click(`[data-testid="locale-list"] [data-locale="${locale}"]`)
  await page.waitForFunction((code) => document.documentElement.lang === code, locale)
  await page.setViewportSize({ width: 1024, height: 700 })
  const checker = screenChecker(page, locale)
  for (const section of sections) {
    await page.click(`[data-testid="pref-section-${section}"]`)
    await page.waitForSelector(`[data-testid="preferences-dialog"][data-section="${section}"]`)
    await settle(page)
    await checker.check(`1024×700 ${locale} Preferences, ${section}`)
    await checker.checkFocusedFields(`1024×700 ${locale} Preferences, ${section}`, '[data-testid="preferences-pane"]')
    await checker.checkSpinButtons(`1024×700 ${locale} Preferences, ${section}`, '[data-testid="preferences-pane"]')
  }
  assert.deepEqual(checker.problems, [], `Preferences in ${locale} at 1024 × 700`)
}

/** The inventory with a synced and a pending lot, and its dialogs opened from the keyboard, in one theme. */
export async function assertInventoryReadable(chromium, colorScheme) {
  const program = await startProgram()
  try {
    const page = await openPage(chromium, program, { viewport: { width: 1400, height: 1000 }, colorScheme })
    await page.waitForSelector('[data-testid="use-offline"]')
    await page.click('[data-testid="use-offline"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    const invoke = (cmd, args) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])
    const cloudRow = (id, data) => ({ id, data: JSON.stringify(data), created_at: 1, updated_at: 1, deleted_at: null })
    await invoke('inventory_upsert_beans', { rows: [cloudRow(7, { name: 'Kochere', country: 'Ethiopia', process: 'Washed' })] })
    await invoke('inventory_upsert_warehouse_locations', { rows: [cloudRow(31, { name: 'Rack A' })] })
    await invoke('inventory_upsert_dry_inventory', { rows: [cloudRow(1200, { bean_id: 7, lot_number: 'ET-7', weight_balance: 12345, warehouse_location_id: 31 })] })
    await invoke('inventory_receive_local', { lotData: JSON.stringify({ bean_id: 7, lot_number: 'ET-8', weight_balance: 2500 }), outboxPayload: '{}' })

    await page.click('[data-testid="nav-inventory"]')
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="inventory-row"]').length === 2)
    await settle(page)
    await assertReadableAndReachable(page, 'inventory with lots', '.app-shell__content')

    await page.focus('[data-testid="inventory-receive"]')
    await page.keyboard.press('Enter')
    await page.waitForSelector('[data-testid="receive-dialog"]')
    await assertReadableAndReachable(page, 'receive greens', DIALOG)
    await page.click('[data-testid="receive-cancel"]')
    await page.waitForSelector('[data-testid="receive-dialog"]', { state: 'hidden' })
    assert.equal(await activeTestId(page), 'inventory-receive')

    await page.locator('[data-testid="inventory-row"]').first().focus()
    await page.keyboard.press('Enter')
    await page.waitForSelector('[data-testid="lot-dialog"]')
    await assertReadableAndReachable(page, 'lot', DIALOG)
    await page.click('[data-testid="lot-writeoff"]')
    await page.locator('[data-testid="writeoff-weight"] input').fill('99')
    await page.waitForSelector('[data-testid="writeoff-exceeds"]')
    await assertReadableAndReachable(page, 'write-off', `${DIALOG}:has([data-testid="writeoff-dialog"])`)
    await page.keyboard.press('Escape')
    await page.waitForSelector('[data-testid="writeoff-dialog"]', { state: 'hidden' })
    await page.keyboard.press('Escape')
    await page.waitForSelector('[data-testid="lot-dialog"]', { state: 'hidden' })
    assert.equal(await activeTestId(page), 'inventory-row')

    await page.locator('[data-testid="inventory-discard"]').focus()
    await page.keyboard.press('Enter')
    await page.waitForSelector('[data-testid="discard-dialog"]')
    await assertReadableAndReachable(page, 'discard', DIALOG)
    await page.click('[data-testid="discard-cancel"]')
    await page.waitForSelector('[data-testid="discard-dialog"]', { state: 'hidden' })

    assert.deepEqual(page.pageErrors, [])
  } finally {
    await program.stop()
  }
}

// The words of the reference catalogue (en-GB) that a screen in `locale` must not show: every word of
// three letters or more in en-GB that occurs nowhere in the locale's own catalogue. Proper names and
// words both languages share (Name, Export, Quillmor) are in both and so are allowed.
function catalogueWords(locale) {
  const root = fileURLToPath(new URL('../../src/i18n/catalogues/', import.meta.url))
  const files = [join(root, `${locale}.json`), ...readdirSync(root, { withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => join(root, e.name, `${locale}.json`))]
  const words = new Set()
  const collect = (value) => {
    if (typeof value === 'string') for (const word of value.match(/[A-Za-z][A-Za-z]+/g) ?? []) words.add(word.toLowerCase())
    else if (value && typeof value === 'object') Object.values(value).forEach(collect)
  }
  for (const file of files) if (existsSync(file)) collect(JSON.parse(readFileSync(file, 'utf8')))
  return words
}

export function englishOnlyWords(locale) {
  const own = catalogueWords(locale)
  return [...catalogueWords('en-GB')].filter((word) => word.length >= 3 && !own.has(word))
}

/**
 * The checks of the sweep on one page in one locale: `check(what)` measures what is shown now and
 * gathers its problems (texts over texts, texts cut short, texts below their contrast, and outside
 * English, English left over) in `problems`, each named with `what`.
 */
export function screenChecker(page, locale) {
  const english = locale.startsWith('en') ? null : englishOnlyWords(locale)
  const problems = []
  const check = async (what) => {
    await animationsDone(page)
    await markDrawnPlaceholders(page)
    // Texts over texts, cut short and (outside English) English, and units against step arrows, in one call.
    const layout = await layoutProblems(page, english)
    const found = [...layout.texts, ...(await contrastProblems(page)), ...layout.unitGaps]
    problems.push(...found.map((problem) => `${what}: ${problem}`))
    if (found.length > 0) await page.keepScreenshot?.(what)
  }
  // A field shows its placeholder only while focused, its label floated above: each text field of
  // `within` (the topmost dialog unless named) is focused in turn and looked at for texts over texts.
  const checkFocusedFields = async (what, within = DIALOG) => {
    const count = await page.evaluate((sel) => {
      const root = [...document.querySelectorAll(sel)].pop()
      const fields = root
        ? [...root.querySelectorAll('.v-input:not(.v-select, .v-autocomplete, .v-combobox) .v-field :is(input, textarea)')].filter(
            (field) => field.placeholder && !field.disabled && field.checkVisibility() && field.closest('.v-field').querySelector('.v-field-label'),
          )
        : []
      fields.forEach((field, i) => (field.dataset.sweepField = String(i)))
      return fields.length
    }, within)
    for (let i = 0; i < count; i++) {
      const field = `[data-sweep-field="${i}"]`
      await page.focus(field)
      await animationsDone(page)
      const name = await page.evaluate((sel) => document.querySelector(sel).closest('.v-field').querySelector('.v-field-label').textContent.trim(), field)
      const found = (await overlappingTexts(page)).filter((problem) => problem.includes('placeholder'))
      problems.push(...found.map((problem) => `${what}, "${name}" focused: ${problem}`))
    }
    await page.evaluate(() => {
      document.activeElement?.blur?.()
      document.querySelectorAll('[data-sweep-field]').forEach((el) => delete el.dataset.sweepField)
    })
  }
  // Every field of a dialog names itself inside its own box and shows its unit unfocused.
  const checkFieldNames = async (what, within = DIALOG) => {
    const found = await fieldNameProblems(page, within)
    problems.push(...found.map((problem) => `${what}: ${problem}`))
  }
  // No field's resting label of `within` runs under the step arrows of its number input.
  const checkSpinButtons = async (what, within = DIALOG) => {
    problems.push(...(await spinButtonLabelProblems(page, within)).map((problem) => `${what}: ${problem}`))
  }
  // Every time field of `within` writes its time as the page's language does, and the list of the
  // first one holding a time opens at that time with it focused, so the arrow keys go on from it
  // (a long list once opened hours away). Escape closes the list and nothing else.
  const checkTimeFields = async (what, within = DIALOG) => {
    problems.push(...(await timeFieldProblems(page, within, locale)).map((problem) => `${what}: ${problem}`))
    const field = await page.evaluate((sel) => {
      const root = [...document.querySelectorAll(sel)].pop()
      const input = root && [...root.querySelectorAll('.v-input[data-time]')].find((el) => el.checkVisibility())
      if (!input) return null
      input.dataset.sweepTime = ''
      return { time: input.dataset.time, name: input.querySelector('.v-field-label')?.textContent.trim() || input.querySelector('input')?.getAttribute('aria-label') || '' }
    }, within)
    if (!field) return
    const LIST = '.v-overlay--active .v-select__content .v-list'
    await page.click('[data-sweep-time] .v-field')
    const atChosen = await page
      .waitForFunction(
        (sel) => {
          const list = document.querySelector(sel)
          const chosen = list?.querySelector('.v-list-item--active')
          if (!chosen || document.activeElement !== chosen) return false
          const box = list.getBoundingClientRect()
          const item = chosen.getBoundingClientRect()
          return item.top >= box.top - 1 && item.bottom <= box.bottom + 1
        },
        LIST,
        // A wait on the state, long enough for a starved window: the list of the day's quarter
        // hours is drawn, sized and scrolled before its time can take the focus.
        { timeout: 30000 },
      )
      .then(() => true, () => false)
    if (!atChosen) {
      const shown = await page.evaluate((sel) => {
        const list = document.querySelector(sel)
        if (!list) return 'no list'
        const box = list.getBoundingClientRect()
        const inView = [...list.querySelectorAll('.v-list-item')].filter((el) => {
          const r = el.getBoundingClientRect()
          return r.bottom > box.top && r.top < box.bottom
        })
        return `${inView.map((el) => el.textContent.trim()).join(', ')}; focused: ${document.activeElement?.textContent.trim().slice(0, 20) || 'nothing'}`
      }, LIST)
      problems.push(`${what}: the list of "${field.name}" (${field.time}) does not open at its time with it focused (shows ${shown})`)
    }
    await page.keyboard.press('Escape')
    const closed = await page.waitForFunction((sel) => !document.querySelector(sel), LIST, { timeout: 30000 }).then(() => true, () => false)
    if (!closed) problems.push(`${what}: Escape does not close the list of "${field.name}"`)
    await page.evaluate(() => {
      document.activeElement?.blur?.()
      document.querySelectorAll('[data-sweep-time]').forEach((el) => delete el.dataset.sweepTime)
    })
    await animationsDone(page)
  }
  return { problems, check, checkFocusedFields, checkFieldNames, checkTimeFields, checkSpinButtons }
}

// The destinations' main dialogs: the button that opens each, on its destination's screen.
const MAIN_DIALOGS = [
  { destination: 'nav-schedule', opener: 'add-roast' },
  { destination: 'nav-inventory', opener: 'inventory-receive' },
  { destination: 'nav-green-beans', opener: 'green-beans-add' },
  { destination: 'nav-cuppings', opener: 'cupping-add' },
]

/**
 * The sweep: the connect screen, every destination, the main dialogs, Help and every Preferences
 * section at the window's smallest size (1024 × 700), in one theme and one locale. On each: no text
 * over another, no text cut short, every text readable, and (outside English) no English left. A
 * dialog closes on Escape and gives the focus back to what opened it. Every problem is gathered, so
 * one run names them all.
 */
export async function sweepScreens(chromium, colorScheme, locale) {
  const program = await (chromium.startProgram ?? startProgram)()
  let problems = []
  try {
    const page = await openPage(chromium, program, { viewport: { width: 1024, height: 700 }, colorScheme, locale })
    const checker = screenChecker(page, locale)
    problems = checker.problems
    const { check } = checker
    const viaKeyboard = async (opener, dialog, what, within) => {
      await page.focus(`[data-testid="${opener}"]`)
      await page.keyboard.press('Enter')
      await page.waitForSelector(`[data-testid="${dialog}"]`)
      await check(what)
      if (within) await within()
      await page.keyboard.press('Escape')
      const closed = await page.waitForSelector(`[data-testid="${dialog}"]`, { state: 'hidden', timeout: 5000 }).then(() => true, () => false)
      if (!closed) {
        problems.push(`${what}: Escape does not close it`)
        await page.reload({ waitUntil: 'load' })
        await page.waitForSelector('[data-testid="app-shell"]')
        return
      }
      const focused = await activeTestId(page)
      if (focused !== opener) problems.push(`${what}: the focus went to ${focused} instead of ${opener} after Escape`)
    }

    await page.waitForSelector('[data-testid="connection-input"]')
    // The feature cards advance on their own every few seconds and slide through the carousel's
    // edge as they go; on a loaded machine the measuring can outlast a card. The carousel is held
    // as a resting pointer holds it (the checks move the real pointer away, to the corner).
    await page.evaluate(() => document.querySelector('[data-testid="feature-carousel"]')?.dispatchEvent(new MouseEvent('mouseenter')))
    await check('connect screen')
    await page.click('[data-testid="use-offline"]')
    await page.waitForSelector('[data-testid="app-shell"]')
    const destinations = await page.evaluate(() => [...document.querySelectorAll('.app-shell__rail [data-testid^="nav-"]')].map((el) => el.dataset.testid))
    for (const destination of destinations) {
      await page.click(`[data-testid="${destination}"]`)
      await page.waitForSelector(`[data-testid="${destination}"][aria-current="page"]`)
      await settle(page)
      await check(destination)
      for (const { opener } of MAIN_DIALOGS.filter((d) => d.destination === destination)) {
        await page.focus(`[data-testid="${opener}"]`)
        await page.keyboard.press('Enter')
        await page.waitForSelector('.v-dialog.v-overlay--active .v-overlay__content')
        await check(`${destination}, dialog of ${opener}`)
        await checker.checkFieldNames(`${destination}, dialog of ${opener}`)
        await page.keyboard.press('Escape')
        const closed = await page.waitForFunction(() => !document.querySelector('.v-dialog.v-overlay--active'), null, { timeout: 5000 }).then(() => true, () => false)
        if (!closed) {
          problems.push(`dialog of ${opener}: Escape does not close it`)
          await page.reload({ waitUntil: 'load' })
          await page.waitForSelector('[data-testid="app-shell"]')
          continue
        }
        const focused = await activeTestId(page)
        if (focused !== opener) problems.push(`dialog of ${opener}: after Escape the focus is on ${focused}, not on its opener`)
      }
    }
    await viaKeyboard('open-help', 'help-dialog', 'Help')
    await viaKeyboard('open-preferences', 'preferences-dialog', 'Preferences', async () => {
      const sections = await page.evaluate(() => [...document.querySelectorAll('[data-testid^="pref-section-"]')].map((el) => el.dataset.testid.slice('pref-section-'.length)))
      let height = null
      for (const section of sections) {
        await page.click(`[data-testid="pref-section-${section}"]`)
        await page.waitForSelector(`[data-testid="preferences-dialog"][data-section="${section}"]`)
        await settle(page)
        await check(`Preferences, ${section}`)
        await checker.checkTimeFields(`Preferences, ${section}`, '[data-testid="preferences-pane"]')
        await checker.checkSpinButtons(`Preferences, ${section}`, '[data-testid="preferences-pane"]')
        const box = await page.locator('.v-dialog.v-overlay--active .v-overlay__content').boundingBox()
        if (height !== null && Math.abs(box.height - height) > 1) problems.push(`Preferences, ${section}: the dialog is ${box.height.toFixed(0)} px high, ${height.toFixed(0)} px before`)
        height = box.height
      }
      await page.focus('[data-testid="pref-section-about"]')
    })
    problems.push(...page.pageErrors.map((error) => `page error: ${error}`))
  } finally {
    await program.stop()
  }
  assert.deepEqual(problems, [], `${locale}, ${colorScheme} theme`)
}
