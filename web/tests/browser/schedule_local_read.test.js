// The schedule when the core fails to read the batches planned on this machine, in Chromium against
// the real core: its database loses the schedules table for a while, so the command behind the
// local rows errors. The rows read before stay, the screen says the read failed and never claims
// an empty schedule; once the table is back, Retry reads the rows again and the notice goes.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { sqlBeside as sql } from './databaseBeside.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram } from './support.js'

let chromium
before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

const testId = (id) => `[data-testid="${id}"]`
const today = () => {
  const d = new Date()
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
}

// Passing through another destination opens the schedule afresh, and it reads the local rows again.
async function openSchedule(page) {
  await page.click(testId('nav-live'))
  await page.click(testId('nav-schedule'))
  await page.waitForSelector(testId('schedule-table'))
}

test('a failed read of the local schedule keeps the rows last read and says so; a first read that fails claims no empty schedule', async () => {
  const program = await startProgram()
  const page = await openProgramPage(chromium.browser, program)
  const failed = testId('schedule-local-error')
  try {
    await enterApp(page)
    const input = { dry_inventory_id: -1, green_weight_kg: 9, scheduled_date: today(), bean_name_snapshot: 'Finca Lerida', batch_number: 'L-READ' }
    const { schedule } = await invoke(page, 'schedules_create_local', { input, outboxPayload: '{}', allocations: null })
    const row = testId(`schedule-row-${schedule.local_num}`)
    await openSchedule(page)
    await page.waitForSelector(row)
    assert.equal(await page.locator(failed).count(), 0)

    sql(program, 'ALTER TABLE schedules RENAME TO schedules_set_aside')
    await openSchedule(page)
    await page.waitForSelector(failed)
    assert.match(await page.locator(failed).innerText(), /Couldn't read the roasts planned on this machine/)
    assert.equal(await page.locator(row).count(), 1)

    // A page opened while the read fails has nothing to show, and says why instead of "no roasts".
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    await openSchedule(page)
    await page.waitForSelector(failed)
    assert.equal(await page.locator(row).count(), 0)
    assert.equal(await page.locator(testId('schedule-empty')).count(), 0)

    sql(program, 'ALTER TABLE schedules_set_aside RENAME TO schedules')
    await page.click(testId('schedule-local-retry'))
    await page.waitForSelector(failed, { state: 'detached' })
    await page.waitForSelector(row)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await program.stop()
  }
})
