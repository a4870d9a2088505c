// ctest-timeout: 600
// A day of roasts on one page holds no more than its first roasts did: each roast's view, drop
// dialog and their listeners go with the roast, so the page's DOM nodes, event listeners and
// collected script heap stay level from roast to roast. Readings are taken back on the live
// screen's waiting view after a forced collection, where a view still held by anything (a module,
// an effect never stopped, a listener never removed) would stay counted.
//
// The first test holds no element. A handle the driver returns (page.waitForSelector) is kept by
// the browser's inspector for the page's whole life: the second test keeps one on each roast view,
// drop dialog and start button it waited for, as any stray holder of an element would, and the view
// that went must not be held whole behind it.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { openBatchPage, testId, weighedBatch } from './liveBatch.js'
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

// Waits for an element to show without holding it (a locator).
const unheld = (page) => (selector) => page.locator(selector).waitFor()
// Waits for an element to show and keeps the handle the wait returns.
const held = (page, handles) => async (selector) => handles.push(await page.waitForSelector(selector))

// One batch roasted the way a roaster does it: started from the live screen, charged, marked,
// dropped, weighed out and saved, and the live screen back to waiting for the next batch.
// `waitShown` waits for the roast view, the drop dialog and the start button to show.
async function roast(page, batch, waitShown) {
  const storedBefore = (await invokeNative(page, 'roasts_list')).length
  await page.click(testId('nav-live'))
  await waitFor(async () => (await page.locator(testId('next-up-line')).textContent().catch(() => '')).includes(batch), `batch ${batch} next up`, 30000)
  await page.click(testId('start-now'))
  await waitShown(testId('roast-view'))
  await waitFor(async () => (await page.locator(testId('readout-bt')).textContent()).trim() !== '—', 'a reading', 30000)
  await mark(page, 'charge')
  await mark(page, 'dryEnd')
  await mark(page, 'firstCrackStart')
  await page.click(testId('event-drop'))
  await waitShown(testId('drop-dialog'))
  await page.locator(`${testId('drop-roasted')} input`).fill('10.2')
  await page.click(testId('drop-save'))
  await page.locator(testId('drop-dialog')).waitFor({ state: 'detached' })
  await waitFor(async () => (await invokeNative(page, 'roasts_list')).length === storedBefore + 1, `roast ${batch} stored`, 30000)
  await page.click(testId('nav-live'))
  await waitShown(testId('start-now'))
  await waitFor(async () => (await page.locator('.v-overlay--active').count()) === 0, 'every overlay closed')
}

// A page with every batch of the day planned before the first roast, one more than are roasted, so
// each waiting view lists the same rows and offers the next batch; the simulated machine feeding it.
async function dayOfBatches(prefix) {
  const batches = Array.from({ length: ROASTS + 1 }, (_, i) => `${prefix}-${i + 1}`)
  const { page } = await openBatchPage(chromium.browser, program, { kg: 12, batch: batches[0] })
  for (const batch of batches.slice(1)) await weighedBatch(page, 12, batch)
  await page.reload({ waitUntil: 'load' })
  await enterApp(page)
  await simulatedSession(page)
  const cdp = await page.context().newCDPSession(page)
  return { page, batches, cdp }
}

// What the page holds once everything that nothing reaches is collected.
async function holding(cdp) {
  await cdp.send('HeapProfiler.collectGarbage')
  const { usedSize } = await cdp.send('Runtime.getHeapUsage')
  const { nodes, jsEventListeners } = await cdp.send('Memory.getDOMCounters')
  return { heap: usedSize, nodes, listeners: jsEventListeners }
}

test('roast after roast, the page holds no more DOM nodes, listeners or script heap than after its second roast', async () => {
  const { page, batches, cdp } = await dayOfBatches('MEM')

  // The batch planned last is planned earliest, so it is next up.
  const readings = []
  for (const batch of [...batches].reverse().slice(0, ROASTS)) {
    await roast(page, batch, unheld(page))
    readings.push(await holding(cdp))
  }
  await invokeNative(page, 'hardware_stop')

  // The first roast also loads and sets up what the page keeps for the day; from the second on,
  // a roast that left its view behind would add several hundred nodes and dozens of listeners.
  const [, second, , fourth] = readings
  const shown = JSON.stringify(readings)
  assert.ok(fourth.nodes - second.nodes <= 20, `DOM nodes after each roast: ${shown}`)
  assert.ok(fourth.listeners - second.listeners <= 5, `event listeners after each roast: ${shown}`)
  assert.ok(fourth.heap <= second.heap * 1.1, `script heap after each roast: ${shown}`)
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})

test('a driver keeping a handle on every roast view, drop dialog and start button it waited for holds no view behind them', async () => {
  const { page, batches, cdp } = await dayOfBatches('HELD')
  const handles = []
  const readings = []
  for (const batch of [...batches].reverse().slice(0, ROASTS)) {
    await roast(page, batch, held(page, handles))
    readings.push(await holding(cdp))
  }
  await invokeNative(page, 'hardware_stop')

  // Each handle keeps its own element, with the attribute nodes the driver read; a roast view held
  // with its elements, its listeners and its component's state would add some 1,400 nodes, 140
  // listeners and 2 MB a roast. The script heap is read against the second roast: until then the
  // engine still compiles much of the roast's code for the first time.
  const [first, second, , fourth] = readings
  const shown = JSON.stringify(readings)
  assert.equal(handles.length, 3 * ROASTS)
  assert.ok(fourth.nodes <= first.nodes * 1.1, `DOM nodes after each roast: ${shown}`)
  assert.ok(fourth.listeners - first.listeners <= 5, `event listeners after each roast: ${shown}`)
  assert.ok(fourth.heap <= second.heap * 1.1, `script heap after each roast: ${shown}`)
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})
