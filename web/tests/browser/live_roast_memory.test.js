// ctest-timeout: 600
// A day of roasts on one page holds no more than its first roasts did: each roast's view, drop
// dialog and their listeners go with the roast, so the page's DOM nodes, event listeners and
// collected script heap stay level from roast to roast. Readings are taken back on the live
// screen's waiting view after a forced collection, where a view still held by anything (a module,
// an effect never stopped, a listener never removed) would stay counted.
//
// The test itself holds no element: a handle the driver returns (page.waitForSelector) is kept by
// the browser's inspector for the page's whole life, and with it the view it points into.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { openBatchPage, startNextBatch, testId, weighedBatch } from './liveBatch.js'
import { enterApp, invokeNative, launchBrowser, startProgram, waitFor } from './support.js'

const ROASTS = 4

let program
let chromium

before(async () => {
  program = await startProgram()
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await program?.stop()
})

async function simulatedSession(page) {
  const profile = await invokeNative(page, 'hardware_profile_validate', {
    json: JSON.stringify({ id: 'memory-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
  })
  await invokeNative(page, 'hardware_start', { profile })
}

async function mark(page, type) {
  await page.click(testId(`event-${type}`))
  await waitFor(async () => /\d:\d\d/.test(await page.locator(testId(`event-${type}`)).textContent()), `${type} marked`)
}

// One batch roasted the way a roaster does it: started from the live screen, charged, marked,
// dropped, weighed out and saved, and the live screen back to waiting for the next batch.
async function roast(page, batch, storedBefore) {
  await startNextBatch(page, batch)
  await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)
  await mark(page, 'charge')
  await mark(page, 'dryEnd')
  await mark(page, 'firstCrackStart')
  await page.click(testId('event-drop'))
  await page.locator(`${testId('drop-roasted')} input`).fill('10.2')
  await page.click(testId('drop-save'))
  await page.locator(testId('drop-dialog')).waitFor({ state: 'detached' })
  await waitFor(async () => (await invokeNative(page, 'roasts_list')).length === storedBefore + 1, `roast ${batch} stored`, 30000)
  await page.locator(testId('start-now')).waitFor()
  await waitFor(async () => (await page.locator('.v-overlay--active').count()) === 0, 'every overlay closed')
}

// What the page holds once everything that nothing reaches is collected.
async function held(cdp) {
  await cdp.send('HeapProfiler.collectGarbage')
  const { usedSize } = await cdp.send('Runtime.getHeapUsage')
  const { nodes, jsEventListeners } = await cdp.send('Memory.getDOMCounters')
  return { heap: usedSize, nodes, listeners: jsEventListeners }
}

test('roast after roast, the page holds no more DOM nodes, listeners or script heap than after its second roast', async () => {
  // Every batch of the day is planned before the first roast, one more than are roasted, so each
  // waiting view lists the same rows and offers the next batch.
  const batches = Array.from({ length: ROASTS + 1 }, (_, i) => `MEM-${i + 1}`)
  const { page } = await openBatchPage(chromium.browser, program, { kg: 12, batch: batches[0] })
  for (const batch of batches.slice(1)) await weighedBatch(page, 12, batch)
  await page.reload({ waitUntil: 'load' })
  await enterApp(page)
  await simulatedSession(page)
  const cdp = await page.context().newCDPSession(page)

  // The batch planned last is planned earliest, so it is next up.
  const readings = []
  for (const [i, batch] of [...batches].reverse().slice(0, ROASTS).entries()) {
    await roast(page, batch, i)
    readings.push(await held(cdp))
  }
  await invokeNative(page, 'hardware_stop')

  // The first roast also loads and sets up what the page keeps for the day; from the second on,
  // a roast that left its view behind would add several hundred nodes and dozens of listeners.
  const [second, , , fourth] = readings
  const shown = JSON.stringify(readings)
  assert.ok(fourth.nodes - second.nodes <= 20, `DOM nodes after each roast: ${shown}`)
  assert.ok(fourth.listeners - second.listeners <= 5, `event listeners after each roast: ${shown}`)
  assert.ok(fourth.heap <= second.heap * 1.1, `script heap after each roast: ${shown}`)
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})
