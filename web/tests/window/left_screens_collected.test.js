// ctest-timeout: 600
// What a screen leaves behind is collected while the window waits on the next one. Objects a
// screen held for a while outlive the script engine's frequent collections of new objects, and
// only a full collection frees them, which in a window that then only waits came rarely: the
// window's memory grew screen by screen and roast by roast. The window's web process offers the
// page a full collection, and the page asks for it once it has settled after a change of screen:
// a list left for another destination, a roast view come. A roast view gone once its roast is
// saved also leaves the engine's caches and compiled code grown by its roast: the page asks for the
// engine's release then, the collection with it.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { invokeIn, offlineWithWeighedBatch, startSimulatedRoaster, until } from './liveRoastSetup.js'
import { startWindow } from './webdriver_page.js'

const testId = (id) => `[data-testid="${id}"]`

let programWindow
let page

before(async () => {
  programWindow = await startWindow({ viewport: { width: 1440, height: 900 } })
  page = programWindow.page
  await offlineWithWeighedBatch(page, 'LEFT-1')
  // Counts the page's requests, each still passed on to the web process.
  assert.ok(
    await page.evaluate(() => {
      const offered = window.__QUILLMOR_WEB_PROCESS__
      if (typeof offered?.collectGarbage !== 'function' || typeof offered?.releaseMemory !== 'function') return false
      const collect = offered.collectGarbage
      const release = offered.releaseMemory
      window.__collectionsAsked = 0
      window.__releasesAsked = 0
      offered.collectGarbage = () => {
        window.__collectionsAsked++
        return collect()
      }
      offered.releaseMemory = () => {
        window.__releasesAsked++
        return release()
      }
      return true
    }),
    'the web process offers the page its collection and its release',
  )
})

after(async () => {
  await invokeIn(page)('hardware_stop').catch(() => {})
  await programWindow?.close()
})

const asked = () => page.evaluate(() => window.__collectionsAsked)
const askedAfter = (before, what) => until(async () => (await asked()) > before, `a collection asked for after ${what}`)
const releases = () => page.evaluate(() => window.__releasesAsked)

test('the collection the web process offers frees at once what only a full collection frees', async () => {
  // Made, then kept through a collection: from then on it is no longer a new object.
  await page.evaluate(() => {
    window.__held = { rows: Array.from({ length: 1000 }, (_, i) => ({ i })) }
    window.__leftBehind = new WeakRef(window.__held)
    return true
  })
  await page.evaluate(() => window.__QUILLMOR_WEB_PROCESS__.collectGarbage() ?? true)
  assert.equal(await page.evaluate(() => window.__leftBehind.deref() !== undefined), true, 'an object still held is kept')
  await page.evaluate(() => (window.__held = null) === null)
  await page.evaluate(() => window.__QUILLMOR_WEB_PROCESS__.collectGarbage() ?? true)
  assert.equal(await page.evaluate(() => window.__leftBehind.deref() === undefined), true, 'the object let go is freed')
})

test('the page asks for the collection once it has left a destination for another', async () => {
  for (const id of ['inventory', 'green-beans']) {
    const before = await asked()
    await page.click(testId(`nav-${id}`))
    await page.waitForSelector(testId(id))
    await askedAfter(before, `showing ${id}`)
  }
})

test('the page asks for the release once a roast view is gone with its saved roast, and for the collection when it came', async () => {
  const invoke = invokeIn(page)
  const textOf = (selector) => page.evaluate((s) => document.querySelector(s)?.textContent.trim() ?? '', selector)
  await startSimulatedRoaster(page, 'left-sim')
  await page.click(testId('nav-live'))
  await page.waitForSelector(testId('start-now'))
  const beforeView = await asked()
  await page.click(testId('start-now'))
  await page.waitForSelector(testId('roast-view'))
  // The roast view's arrival is a change of screen too.
  await askedAfter(beforeView, 'the roast view came')
  await until(async () => /\d/.test(await textOf(testId('readout-bt'))), 'a reading')
  for (const type of ['charge', 'dryEnd', 'firstCrackStart']) {
    await page.click(testId(`event-${type}`))
    await until(async () => /\d:\d\d/.test(await textOf(testId(`event-${type}`))), `${type} marked`)
  }
  await page.click(testId('event-drop'))
  await page.fill(`${testId('drop-roasted')} input`, '10.2')
  // Coming, the roast view was collected after, not released: its roast still needs the code.
  assert.equal(await releases(), 0)
  const before = await releases()
  await page.click(testId('drop-save'))
  await until(async () => (await invoke('roasts_list')).length === 1, 'the roast stored')
  await page.waitForSelector(testId('roast-view'), { state: 'detached' })
  await until(async () => (await releases()) > before, 'a release asked for after the roast view went')
  assert.deepEqual(await page.evaluate(() => window.__windowPageErrors ?? []), [])
})
