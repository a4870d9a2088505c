// A keystroke in the schedule's search, in Chromium against the real core: the frame that shows the
// typed text already shows the filtered list, its count, its first page and every row in view; rows
// out of view may follow a frame later, and then every row shows, each row's texts its batch's.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { everyRowDrawn, scrollContentTo, settledRows, typeAndReadFirstFrame } from './firstFrameRows.js'
import { enterApp, invokeNative, launchBrowser, openProgramPage, startProgram } from './support.js'

const testId = (id) => `[data-testid="${id}"]`
const SEARCH = `${testId('schedule-search')} input`
const COUNT = testId('schedule-count')
const ROWS = `${testId('schedule-table')} tbody tr`
const TABLE = { search: SEARCH, count: COUNT, rows: ROWS }

// A coffee whose name takes two lines in its column: its rows are taller than the others, so a
// filter that drops them brings more rows into the same height.
const COFFEES = ['Abadir Lychee Double Anaerobic Thermal Shock Natural Reserve Microlot', 'Kenya Gatomboya', 'Colombia Huila']
const BATCHES = 150

let program
let chromium
let page

function day(offset) {
  const d = new Date()
  d.setDate(d.getDate() + offset)
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
  page = await openProgramPage(chromium.browser, program)
  await enterApp(page)
  for (let i = 0; i < BATCHES; i++) {
    const input = {
      dry_inventory_id: -1,
      green_weight_kg: 8 + (i % 4),
      scheduled_date: day(i % 5),
      bean_name_snapshot: COFFEES[i % COFFEES.length],
      batch_number: `L-${i}`,
      operator_name_snapshot: `Operator ${i % 3}`,
    }
    await invokeNative(page, 'schedules_create_local', { input, outboxPayload: '{}', allocations: null })
  }
  // Passing through another destination opens the schedule afresh, with the rows written above.
  await page.click(testId('nav-live'))
  await page.click(testId('nav-schedule'))
  await page.waitForFunction(([sel, want]) => document.querySelector(sel)?.textContent === want, [COUNT, `Rows: ${BATCHES}`])
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

const pageTwo = async () => {
  await page.click('.table-pager button:last-of-type')
  await page.waitForFunction(() => /^\s*2 \//.test(document.querySelector('.table-pager span.text-caption:last-of-type')?.textContent ?? ''))
}

test('a keystroke shows the filtered rows in view in its own frame, the rest once drawn', async () => {
  const matching = (needle) =>
    Array.from({ length: BATCHES }, (_, i) => `l-${i} ${COFFEES[i % COFFEES.length]}`.toLowerCase()).filter((text) => text.includes(needle)).length
  // From the list as the case before it left it; the window scrolled to the table's top or further
  // down, or the list on its second page (a new search starts from the first).
  const cases = [
    { needle: 'kenya', scrolled: 0 },
    { needle: '', scrolled: 0 },
    { needle: 'l-1', scrolled: 0.5 },
    { needle: 'huila', scrolled: 1 },
    { needle: 'abadir', scrolled: 0.3 },
    { needle: '', scrolled: 0 },
    { needle: 'l-1', scrolled: 1, fromPageTwo: true },
    { needle: '', scrolled: 0.5, fromPageTwo: true },
    { needle: 'zzz', scrolled: 0 },
    { needle: '', scrolled: 0 },
  ]
  for (const { needle, scrolled, fromPageTwo = false } of cases) {
    if (fromPageTwo) await pageTwo()
    await scrollContentTo(page, scrolled)
    const count = matching(needle)
    const first = await typeAndReadFirstFrame(page, TABLE, needle)
    const what = `${JSON.stringify(needle)} scrolled ${scrolled}${fromPageTwo ? ' from page 2' : ''}`
    assert.equal(first.search, needle, what)
    assert.equal(first.count, `Rows: ${count}`, `${what}: the count in the keystroke's frame`)
    assert.equal(
      first.inView.filter((row) => !row.drawn).map((row) => row.place).join(),
      '',
      `${what}: rows in the window not drawn in the keystroke's frame`,
    )
    await everyRowDrawn(page, TABLE)
    const settled = await settledRows(page, TABLE)
    assert.equal(settled.rows.length, Math.min(count, 50), what)
    assert.equal(first.pager, settled.pager, `${what}: the pager in the keystroke's frame`)
    assert.ok(count <= 50 || settled.pager.startsWith(`1–50 of ${count}`), `${what}: ${settled.pager}`)
    for (const row of first.inView) assert.deepEqual(row.texts, settled.rows[row.place], `${what}: row ${row.place} in the keystroke's frame`)
    for (const texts of settled.rows) assert.ok(needle === '' || texts.join(' ').toLowerCase().includes(needle), `${what}: ${texts.join(' | ')}`)
  }
  assert.deepEqual(page.pageErrors, [])
})
