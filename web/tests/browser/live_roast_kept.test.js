// ctest-timeout: 600
// A charged roast outlives its page and its program: a reload mid-roast, a second page, a reload
// with the drop dialog open and a killed program all leave the stored roast with every sample the
// page had seen and every mark, in rising roast time, and its clock never starts again at 0.
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { assertKept } from '../support/keptRoast.js'
import { openBatchPage, startNextBatch, storedPayload, testId } from './liveBatch.js'
import { invokeNative, launchBrowser, openProgramPage, startProgram, waitFor } from './support.js'

let chromium

before(async () => {
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
})

async function simulatedSession(page) {
  const profile = await invokeNative(page, 'hardware_profile_validate', {
    json: JSON.stringify({ id: 'kept-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
  })
  await invokeNative(page, 'hardware_start', { profile })
}

const clockSeconds = async (page) => {
  const [m, s] = (await page.locator(testId('roast-clock')).textContent()).trim().split(':').map(Number)
  return m * 60 + s
}

// Every tick the page is sent from now on, as the page hears it.
async function watchTicks(page) {
  await page.evaluate(async () => {
    window.__ticks = []
    await window.__QUILLMOR_IPC__.listen('roast:tick', ({ payload }) => window.__ticks.push({ ms: payload.timestampMs, e: payload.elapsedSeconds }))
  })
}
const ticksSeen = (page) => page.evaluate(() => window.__ticks)

async function mark(page, type) {
  await page.click(testId(`event-${type}`))
  await waitFor(async () => /\d:\d\d/.test(await page.locator(testId(`event-${type}`)).textContent()), `${type} marked`)
}

// A page that opens on a kept roast goes straight to it (the frame may never be seen), offline as
// the program was left.
async function roastShownAgain(page, clockBefore) {
  await page.waitForSelector(testId('roast-view'), { timeout: 60000 })
  await waitFor(async () => (await clockSeconds(page)) >= clockBefore, `the clock at ${clockBefore} s or later`, 30000)
}

test('a roast reloaded mid-way, shown on a second page and reloaded with its drop dialog open is stored whole', async () => {
  const program = await startProgram()
  try {
    const { page } = await openBatchPage(chromium.browser, program, { kg: 10, batch: 'KEPT-RELOAD' })
    await watchTicks(page)
    await simulatedSession(page)
    await startNextBatch(page, 'KEPT-RELOAD')
    await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)
    await page.click(testId('event-charge'))
    await waitFor(async () => (await clockSeconds(page)) >= 3, 'three seconds of roast', 30000)
    await mark(page, 'dryEnd')
    const beforeReload = await clockSeconds(page)
    const seenFirst = await ticksSeen(page)

    await page.reload({ waitUntil: 'load' })
    await roastShownAgain(page, beforeReload)
    assert.match(await page.locator(testId('event-dryEnd')).textContent(), /\d:\d\d/, 'the dry end mark is taken up')
    await watchTicks(page)

    // A second page shows the same roast, and follows the first one's marks.
    const second = await openProgramPage(chromium.browser, program, { width: 1440, height: 900 })
    await roastShownAgain(second, beforeReload)
    await waitFor(async () => (await clockSeconds(page)) >= beforeReload + 2, 'two more seconds of roast', 30000)
    await page.click(testId('event-drop'))
    await page.waitForSelector(testId('drop-dialog'))
    await second.waitForSelector(testId('drop-dialog'))
    const dropClock = await clockSeconds(page)
    const seenSecond = await ticksSeen(page)

    // The finished roast waits to be weighed out: a reload finds it waiting still.
    await page.reload({ waitUntil: 'load' })
    await page.waitForSelector(testId('drop-dialog'), { timeout: 60000 })
    assert.equal(await clockSeconds(page), dropClock)
    await page.click(testId('drop-skip'))
    const payload = await storedPayload(page)
    // Saved on one page, it is done on the other too.
    await second.waitForSelector(testId('drop-dialog'), { state: 'hidden' })
    assert.equal(await invokeNative(page, 'roasts_live_get'), null)
    await invokeNative(page, 'hardware_stop')

    assertKept(payload, [...seenFirst, ...seenSecond], ['charge', 'dryEnd', 'drop'])
    assert.equal(payload.meta.batch_number, 'KEPT-RELOAD')
    assert.deepEqual([...page.pageErrors, ...second.pageErrors], [])
    await second.context().close()
    await page.context().close()
  } finally {
    await program.stop()
  }
})

test('a roast whose program is killed is taken up by the next start with what was recorded, and said so once', async () => {
  const home = mkdtempSync(join(tmpdir(), 'quillmor-kept-'))
  let program = await startProgram({ home })
  try {
    const { page } = await openBatchPage(chromium.browser, program, { kg: 10, batch: 'KEPT-KILL' })
    await watchTicks(page)
    await simulatedSession(page)
    await startNextBatch(page, 'KEPT-KILL')
    await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)
    await page.click(testId('event-charge'))
    await waitFor(async () => (await clockSeconds(page)) >= 3, 'three seconds of roast', 30000)
    await mark(page, 'dryEnd')
    const beforeKill = await clockSeconds(page)
    const seen = await ticksSeen(page)
    // The core writes its samples every few seconds: the kill comes once those the page saw are on disk.
    const last = seen.at(-1).ms
    await waitFor(async () => {
      const kept = await invokeNative(page, 'roasts_live_get')
      return kept.entries.slice(0, kept.storedEntries).some((entry) => Array.isArray(entry) && entry[0] >= last)
    }, 'the samples seen written by the core', 30000)
    await program.kill()
    await page.context().close()

    program = await startProgram({ home })
    const again = await openProgramPage(chromium.browser, program, { width: 1440, height: 900 })
    await roastShownAgain(again, beforeKill)
    await again.getByText('Ruzazoz stopped during this roast', { exact: false }).waitFor()
    assert.match(await again.locator(testId('event-dryEnd')).textContent(), /\d:\d\d/, 'the dry end mark is kept')
    // The user is told once.
    await again.reload({ waitUntil: 'load' })
    await roastShownAgain(again, beforeKill)
    assert.equal(await again.getByText('Ruzazoz stopped during this roast', { exact: false }).count(), 0)

    // The feed comes back and the roast time runs on from where it stood.
    await simulatedSession(again)
    await waitFor(async () => (await clockSeconds(again)) > beforeKill + 1, 'the roast time running on', 30000)
    await again.click(testId('event-drop'))
    await again.waitForSelector(testId('drop-dialog'))
    await again.click(testId('drop-skip'))
    const payload = await storedPayload(again)
    await invokeNative(again, 'hardware_stop')

    assertKept(payload, seen, ['charge', 'dryEnd', 'drop'])
    assert.ok(payload.drop_seconds > beforeKill, `dropped at ${payload.drop_seconds} s, after the ${beforeKill} s before the kill`)
    assert.deepEqual(again.pageErrors, [])
    await again.context().close()
  } finally {
    await program.stop()
    rmSync(home, { recursive: true, force: true })
  }
})
