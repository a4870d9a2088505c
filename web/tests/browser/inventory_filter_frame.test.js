// A keystroke in the inventory's search, in Chromium against the real core: the frame that shows
// the typed text already shows the filtered list, count and every row in view; rows out of view may
// follow a frame later, and then every row shows, each row's texts its lot's.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { everyRowDrawn, scrollContentTo, settledRows, typeAndReadFirstFrame } from './firstFrameRows.js'
import { enterApp, launchBrowser, startProgram } from './support.js'

const testId = (id) => `[data-testid="${id}"]`
const SEARCH = `${testId('inventory-search')} input`
const COUNT = testId('inventory-count')
const TABLE = { search: SEARCH, count: COUNT, rows: testId('inventory-row') }
const cloudRow = (id, data) => ({ id, data: JSON.stringify(data), created_at: 1, updated_at: 1, deleted_at: null })

// A bean whose name takes two lines in its column sorts first: its rows are taller than the others,
// so a filter that drops them brings more rows into the same height.
const BEANS = [
  { name: 'Abadir Lychee Double Anaerobic Thermal Shock Natural Reserve', country: 'Ethiopia', process: 'Natural' },
  { name: 'Gatomboya', country: 'Kenya', process: 'Washed' },
  { name: 'Huila', country: 'Colombia', process: 'Honey' },
]
const LOTS_PER_BEAN = 60

let program
let chromium
let page
const pageErrors = []
const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => window.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
  page = await (await chromium.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB' })).newPage()
  page.on('pageerror', (error) => pageErrors.push(String(error)))
  await page.goto(program.url, { waitUntil: 'load' })
  await enterApp(page)
  await invoke('inventory_upsert_beans', { rows: BEANS.map((bean, i) => cloudRow(1 + i, bean)) })
  await invoke('inventory_upsert_dry_inventory', {
    rows: Array.from({ length: BEANS.length * LOTS_PER_BEAN }, (_, i) =>
      cloudRow(100 + i, { bean_id: 1 + (i % BEANS.length), lot_number: `L-${i}`, weight_balance: 1000 + i, received_date: '2026-03-02' }),
    ),
  })
  await page.click(testId('nav-schedule'))
  await page.click(testId('nav-inventory'))
  await page.waitForFunction(([sel, want]) => document.querySelector(sel)?.textContent === want, [COUNT, String(BEANS.length * LOTS_PER_BEAN)])
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

test('a keystroke shows the filtered rows in view in its own frame, the rest once drawn', async () => {
  const lots = BEANS.length * LOTS_PER_BEAN
  const lotNumbers = (needle) => Array.from({ length: lots }, (_, i) => `l-${i}`).filter((lot) => lot.includes(needle)).length
  // From the list as the case before it left it; the window scrolled to the table's top or further down.
  const cases = [
    { needle: 'kenya', scrolled: 0, count: LOTS_PER_BEAN },
    { needle: '', scrolled: 0, count: lots },
    { needle: 'l-1', scrolled: 0.5, count: lotNumbers('l-1') },
    { needle: 'huila', scrolled: 1, count: LOTS_PER_BEAN },
    { needle: 'abadir', scrolled: 0.3, count: LOTS_PER_BEAN },
    { needle: 'zzz', scrolled: 0, count: 0 },
    { needle: '', scrolled: 0, count: lots },
  ]
  for (const { needle, scrolled, count } of cases) {
    await scrollContentTo(page, scrolled)
    const first = await typeAndReadFirstFrame(page, TABLE, needle)
    const what = `${JSON.stringify(needle)} scrolled ${scrolled}`
    assert.equal(first.search, needle, what)
    assert.equal(first.count, String(count), `${what}: the count in the keystroke's frame`)
    assert.equal(
      first.inView.filter((row) => !row.drawn).map((row) => row.place).join(),
      '',
      `${what}: rows in the window not drawn in the keystroke's frame`,
    )
    await everyRowDrawn(page, TABLE)
    const settled = (await settledRows(page, TABLE)).rows
    assert.equal(settled.length, Math.min(count, 50), what)
    for (const row of first.inView) assert.deepEqual(row.texts, settled[row.place], `${what}: row ${row.place} in the keystroke's frame`)
    for (const texts of settled) assert.ok(needle === '' || texts.join(' ').toLowerCase().includes(needle), `${what}: ${texts.join(' | ')}`)
  }
  assert.deepEqual(pageErrors, [])
})

// Keys typed faster than the list is drawn: once the typing stops, the count is the number of lots
// the text matches and every row shows its own lot, as its lot is stored, whatever the rows showed
// at each keystroke between.
test('after fast typing and deleting, the count and every row agree with the lots the text matches', async () => {
  const stored = new Map(
    (await invoke('inventory_dry_inventory_list')).map((row) => {
      const data = JSON.parse(row.data)
      const { name, country, process } = BEANS[data.bean_id - 1]
      return [row.local_uuid, { bean: name, country, process, lotNumber: data.lot_number }]
    }),
  )
  const matching = (needle) =>
    [...stored.values()].filter((lot) => [lot.bean, lot.country, lot.process, lot.lotNumber].join(' ').toLowerCase().includes(needle)).length
  const search = page.locator(SEARCH)
  await search.fill('')
  await search.focus()
  for (const { keys, needle } of [
    { keys: 'huila', needle: 'huila' },
    { keys: 'Backspace', needle: 'huil' },
    { keys: 'Backspace×4', needle: '' },
    { keys: 'l-2', needle: 'l-2' },
    { keys: 'Backspace×2', needle: 'l' },
    { keys: 'kenya', needle: 'lkenya' },
    { keys: 'Backspace×6', needle: '' },
    { keys: 'kenya', needle: 'kenya' },
  ]) {
    const deletes = /^Backspace(?:×(\d+))?$/.exec(keys)
    if (deletes) for (let i = 0; i < Number(deletes[1] ?? 1); i++) await page.keyboard.press('Backspace')
    else await page.keyboard.type(keys)
    const count = matching(needle)
    await page.waitForFunction(([sel, want]) => document.querySelector(sel)?.textContent === want, [COUNT, String(count)])
    const rows = await page.evaluate(
      (sel) => [...document.querySelectorAll(sel)].map((row) => ({ lot: row.dataset.lot, texts: [...row.cells].map((cell) => cell.textContent.trim()) })),
      TABLE.rows,
    )
    assert.equal(await search.inputValue(), needle)
    assert.equal(rows.length, Math.min(count, 50), `${needle}: rows`)
    for (const { lot, texts } of rows) {
      const { bean, country, lotNumber } = stored.get(lot)
      assert.deepEqual([texts[0], texts[1], texts[4]], [bean, country, lotNumber], `${needle}: the row of ${lotNumber}`)
    }
  }
  assert.deepEqual(pageErrors, [])
})

// The list of a choice draws only the items in view and scrolls to the chosen one as it opens; its
// menu grew in from a point, and the list measured at that size opened a long way before the choice.
const OPEN_LIST = '.v-overlay--active :is(.v-select__content, .v-autocomplete__content) .v-list'

async function pickAt(field, place) {
  await page.click(`${field} .v-field`)
  await page.waitForSelector(OPEN_LIST)
  await page.waitForFunction(
    ([list, n]) => {
      const el = document.querySelector(list)
      const item = el?.querySelector(`.v-list-item[aria-posinset="${n}"]`)
      if (item) return item.click() ?? true
      if (el) el.scrollTop += el.clientHeight
      return false
    },
    [OPEN_LIST, place + 1],
    { polling: 'raf' },
  )
  await page.waitForSelector(OPEN_LIST, { state: 'detached' })
}

// What the list shows when it opens again: true once its chosen item is wholly in view. The page's
// processor is slowed meanwhile, as on a busy machine, where the list may have no height yet at the
// frame the framework scrolls it to its choice.
async function opensAtChoice(field) {
  const cdp = await page.context().newCDPSession(page)
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 8 })
  let atChoice
  try {
    await page.click(`${field} .v-field`)
    atChoice = await page
      .waitForFunction(
        (list) => {
          const el = document.querySelector(list)
          const chosen = el?.querySelector('.v-list-item--active')
          if (!chosen) return false
          const box = el.getBoundingClientRect()
          const item = chosen.getBoundingClientRect()
          return item.top >= box.top - 1 && item.bottom <= box.bottom + 1
        },
        OPEN_LIST,
        { timeout: 30000 },
      )
      .then(() => true, () => false)
  } finally {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 })
    await cdp.detach()
  }
  const shown = await page.evaluate((list) => [...document.querySelectorAll(`${list} .v-list-item`)].map((el) => el.getAttribute('aria-posinset')).join(), OPEN_LIST)
  await page.keyboard.press('Escape')
  await page.waitForSelector(OPEN_LIST, { state: 'detached' })
  return atChoice || `drawn: ${shown}`
}

test('a long list of choices opens at its chosen item: a lot among 180 to roast, a location among 400', async () => {
  await invoke('inventory_upsert_warehouse_locations', {
    rows: Array.from({ length: 400 }, (_, i) => cloudRow(500 + i, { name: `Rack ${String(i).padStart(3, '0')}` })),
  })
  // The inventory reads its records afresh as it opens.
  await page.click(testId('nav-schedule'))
  await page.click(testId('nav-inventory'))
  await page.waitForSelector(testId('inventory-row'))
  await page.locator(testId('inventory-row')).first().focus()
  await page.keyboard.press('Enter')
  await page.waitForSelector(testId('lot-dialog'))
  await pickAt(testId('lot-location'), 360)
  assert.equal(await opensAtChoice(testId('lot-location')), true, 'the location list')
  await page.click(testId('lot-close'))
  await page.waitForSelector(testId('lot-dialog'), { state: 'detached' })

  await page.click(testId('nav-schedule'))
  await page.click(testId('add-roast'))
  await page.waitForSelector(testId('schedule-roast-dialog'))
  const lot = `${testId('allocation-0')} ${testId('allocation-lot')}`
  await pickAt(lot, 150)
  assert.equal(await opensAtChoice(lot), true, 'the lot list')
  // Closed by its button: an Escape pressed as the list's overlay hands the top back to the dialog
  // may land before the dialog counts as the top overlay on a busy machine.
  await page.locator(testId('schedule-roast-dialog')).getByRole('button', { name: 'Cancel' }).click()
  await page.waitForSelector(testId('schedule-roast-dialog'), { state: 'detached' })
  assert.deepEqual(pageErrors, [])
})
