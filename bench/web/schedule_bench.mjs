// Filter changes on the schedule screen with 1,000 rows, each timed from the input event to its
// next painted frame and to the frame showing the filtered list, and from a real keystroke's own
// time stamp to the painted frame showing the new count, against a bare text input on the same page
// (the reference).
import { startFakeCloud } from '../../web/tests/support/fakeCloud.js'
import { launchBrowser, startProgram } from '../../web/tests/browser/support.js'
import { timeFilterChanges } from './filterChangeTiming.mjs'

const TOKEN = 'qmr_live_benchSchedule'
const ROWS_EACH = 500
const ROUNDS = 40

function day(offset) {
  const d = new Date()
  d.setDate(d.getDate() + offset)
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}

const program = await startProgram()
const cloud = await startFakeCloud({ tokens: [TOKEN], origin: program.origin })
const chromium = await launchBrowser()
try {
  for (let i = 0; i < ROWS_EACH; i++) {
    cloud.store.schedule.rows.push({
      id: 5000 + i,
      green: `Cloud coffee ${i % 37}`,
      weight: '12.0 kg',
      date: day(i % 9),
      time: '09:00',
      status: ['planned', 'done', 'roasted', 'cancelled'][i % 4],
      weight_state: i % 3 ? 'pending' : 'weighed_out',
      batch_number: `C-${i}`,
      operator: `Operator ${i % 5}`,
      machine: `Machine ${i % 3}`,
    })
  }
  const page = await (await chromium.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB' })).newPage()
  await page.goto(program.url, { waitUntil: 'load' })
  await page.evaluate(async (count) => {
    for (let i = 0; i < count; i++) {
      const d = new Date()
      d.setDate(d.getDate() + (i % 9))
      const date = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
      await window.__QUILLMOR_IPC__.invoke('schedules_create_local', {
        input: { dry_inventory_id: -1, green_weight_kg: 8, scheduled_date: date, bean_name_snapshot: `Local coffee ${i % 41}`, batch_number: `L-${i}`, operator_name_snapshot: `Operator ${i % 5}` },
        outboxPayload: '{}',
      })
    }
  }, ROWS_EACH)
  // The local rows stay local while the screen is timed: the cloud leaves the drain's first send
  // unanswered, so no background sync redraws the table between filter changes.
  cloud.setRoute('POST', '/api/bridge/schedules', { hang: true })
  // This host's first-connect choice is made already, so connecting opens the app straight away.
  await page.evaluate((key) => window.__QUILLMOR_IPC__.invoke('settings_set', { key, value: '1' }), `reconcile.completed_for.${cloud.host}`)
  await page.reload({ waitUntil: 'load' })
  await page.locator('[data-testid="connection-input"] input').fill(`quillmor://${TOKEN}@${cloud.host}`)
  await page.click('[data-testid="connect-button"]')
  await page.waitForSelector('[data-testid="app-shell"]')
  await page.click('[data-testid="nav-schedule"]')
  await page.waitForSelector('[data-testid="show-completed"]')
  if (!(await page.locator('[data-testid="show-completed"] input').isChecked())) await page.locator('[data-testid="show-completed"] input').check()
  await page.waitForFunction(() => /Rows: 1000/.test(document.querySelector('[data-testid="schedule-count"]')?.textContent ?? ''))
  await timeFilterChanges(page, { search: '[data-testid="schedule-search"] input', count: '[data-testid="schedule-count"]', needles: ['C-1', 'Local', 'coffee 3', '', 'L-4', 'zzz', ''], rounds: ROUNDS, what: 'schedule filter change, 1000 rows' })
} finally {
  await chromium.close()
  await cloud.close()
  await program.stop()
}
