// The roast history when the core fails to read this machine's records, in Chromium against the
// real core: its database loses the roasts table, then the schedules table too, for a while. The
// roasts read before stay listed, the screen says which read failed and never claims an empty
// history; once the tables are back, Retry reads them again and the notices go.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { sqlBeside as sql } from './databaseBeside.js'
import { finishedRoast } from '../support/finishedRoast.js'
import { enterApp, invokeNative as invoke, launchBrowser, openProgramPage, startProgram } from './support.js'

let chromium
before(async () => {
  chromium = await launchBrowser()
})
after(async () => {
  await chromium?.close()
})

const testId = (id) => `[data-testid="${id}"]`
const ROAST = '3c9e2f4a-7b1d-4e6f-8a2b-5c4d3e2f1a0b'

// Passing through another destination opens the history afresh, and it reads the records again.
async function openRoasts(page) {
  await page.click(testId('nav-live'))
  await page.click(testId('nav-roasts'))
  await page.waitForSelector(testId('roasts-table'))
}

test('failed reads of the stored roasts and of the local schedule keep the rows last read and say so; a first read that fails claims no empty history', async () => {
  const program = await startProgram()
  const page = await openProgramPage(chromium.browser, program)
  const roastsFailed = testId('roasts-local-error')
  const scheduleFailed = testId('schedule-local-error')
  const row = testId(`roast-row-${ROAST}`)
  try {
    await enterApp(page)
    await invoke(page, 'roasts_insert', { localUuid: ROAST, payloadJson: JSON.stringify(finishedRoast({ uuid: ROAST })) })
    await openRoasts(page)
    await page.waitForSelector(row)
    assert.equal(await page.locator(roastsFailed).count(), 0)

    sql(program, 'ALTER TABLE roasts RENAME TO roasts_set_aside')
    await openRoasts(page)
    await page.waitForSelector(roastsFailed)
    assert.match(await page.locator(roastsFailed).innerText(), /Couldn't read the roasts stored on this machine/)
    assert.equal(await page.locator(row).count(), 1)
    assert.equal(await page.locator(scheduleFailed).count(), 0)

    // The batches planned here feed the history too: their read failing is said as on the schedule.
    sql(program, 'ALTER TABLE schedules RENAME TO schedules_set_aside')
    await openRoasts(page)
    await page.waitForSelector(scheduleFailed)
    assert.match(await page.locator(scheduleFailed).innerText(), /Couldn't read the roasts planned on this machine/)

    // A page opened while the reads fail has nothing to show, and says why instead of "no roasts".
    await page.reload({ waitUntil: 'load' })
    await enterApp(page)
    await openRoasts(page)
    await page.waitForSelector(roastsFailed)
    await page.waitForSelector(scheduleFailed)
    assert.equal(await page.locator(row).count(), 0)
    assert.equal(await page.locator(testId('roasts-empty')).count(), 0)

    sql(program, 'ALTER TABLE roasts_set_aside RENAME TO roasts')
    sql(program, 'ALTER TABLE schedules_set_aside RENAME TO schedules')
    await page.click(testId('roasts-local-retry'))
    await page.waitForSelector(roastsFailed, { state: 'detached' })
    await page.waitForSelector(scheduleFailed, { state: 'detached' })
    await page.waitForSelector(row)
    assert.deepEqual(page.pageErrors, [])
  } finally {
    await page.context().close()
    await program.stop()
  }
})
