// ctest-timeout: 900
// A day of roasts in the window: the live chart's canvases are the page's, not made anew for each
// roast, so the web process's malloc heap (where the canvases' pixels live) stays level from roast
// to roast instead of waiting, roast after roast, for the script engine to collect the canvases
// the last views left. Read back on the live screen's waiting view after each roast, and again
// after the collection the web process offers the page, which also hands the freed heap back.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, test } from 'node:test'
import { invokeIn, offlineWithWeighedBatch, roastNextBatch, startSimulatedRoaster, until } from './liveRoastSetup.js'
import { processesOfHome, startWindow } from './webdriver_page.js'

const ROASTS = 8

let programWindow
let page

before(async () => {
  programWindow = await startWindow({ viewport: { width: 1440, height: 900 } })
  page = programWindow.page
})

after(async () => {
  await invokeIn(page)('hardware_stop').catch(() => {})
  await programWindow?.close()
})

// The process's mappings named `name` (all of them when null): how much of them, in MB, by `field`
// of their smaps (Pss, the proportional size; Anonymous, the memory no file backs).
function smapsMb(pid, name = null, field = 'Pss') {
  let total = 0
  let counted = false
  const size = new RegExp(`^${field}:\\s+(\\d+) kB`)
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line)
    if (head) counted = name === null || head[1] === name
    const kb = size.exec(line)
    if (kb && counted) total += Number(kb[1])
  }
  return total / 1024
}
const pssMb = (pid, name = null) => smapsMb(pid, name, 'Pss')

test('roast after roast, the web process holds no more malloc heap than after its third roast, once collected no more than after its first, and no more anonymous memory than after its third', async () => {
  const batches = Array.from({ length: ROASTS }, (_, i) => `DAY-${i + 1}`)
  await offlineWithWeighedBatch(page, ...batches)
  await startSimulatedRoaster(page, 'day-sim')
  const [web] = processesOfHome(programWindow.home, 'WebKitWebProces')
  assert.ok(web, 'the window has a web process of its own')
  // Counts the releases the page asks for once a roast view has gone, each done before it counts.
  assert.ok(
    await page.evaluate(() => {
      const offered = window.__QUILLMOR_WEB_PROCESS__
      if (typeof offered?.releaseMemory !== 'function') return false
      const release = offered.releaseMemory
      window.__releasesDone = 0
      offered.releaseMemory = () => {
        release()
        window.__releasesDone++
      }
      return true
    }),
    'the web process offers the page its release',
  )
  const releasesDone = () => page.evaluate(() => window.__releasesDone)

  const readings = []
  for (let i = 0; i < ROASTS; i++) {
    const released = await releasesDone()
    await roastNextBatch(page)
    const heap = pssMb(web, '[heap]')
    const all = pssMb(web)
    // The collection the page asks for once it has settled after a change of screen.
    await page.evaluate(() => window.__QUILLMOR_WEB_PROCESS__.collectGarbage() ?? true)
    const collected = pssMb(web, '[heap]')
    // The release the page asks for once it has settled after the roast view went.
    await until(async () => (await releasesDone()) > released, `the release after roast ${i + 1}`)
    readings.push({ heap, all, collected, anonymous: smapsMb(web, null, 'Anonymous') })
  }
  // The first roasts load and set up what the page keeps for the day. A roast view that made
  // canvases of its own left some 10-35 MB of pixels in this heap until a collection came, which
  // in this window came rarely: five roasts then added 50-170 MB (emptying those canvases as the
  // view went did not give the pixels back).
  const shown = readings
    .map((r, i) => `roast ${i + 1}: heap ${r.heap.toFixed(1)} MB of ${r.all.toFixed(1)} MB, ${r.collected.toFixed(1)} MB once collected, anonymous ${r.anonymous.toFixed(1)} MB`)
    .join('; ')
  const third = readings[2].heap
  const highest = Math.max(...readings.slice(3).map((r) => r.heap))
  assert.ok(highest - third <= 30, `the web process's malloc heap after each roast: ${shown}`)
  // What a roast's view and its drawing freed, the heap's allocator kept as free space in the
  // middle of the heap, a different amount after each roast: some 10-25 MB more than after the
  // first roast by the fifth to eighth, with what the page holds grown by about 2 MB in all.
  const firstCollected = readings[0].collected
  const highestCollected = Math.max(...readings.slice(1).map((r) => r.collected))
  assert.ok(highestCollected - firstCollected <= 8, `the web process's malloc heap once collected after each roast: ${shown}`)
  // Outside that heap, the engine's own allocator held its caches and compiled code, which no
  // collection frees: once collected, the process's anonymous memory grew some 4-5 MB a roast,
  // 20-25 MB from the third roast to the eighth. The page has the engine release them. Released,
  // it stays within a few MB on a quiet machine, but on cores busy with other work single readings
  // swing by 10-25 MB either way (112, 140, 128, 128, 144, 153, 146, 127 MB after roasts 1-8 at
  // load 48). A leak lifts every later reading; a swing only some: the lowest of the last three
  // roasts is held to the higher of the second and third.
  const settledAnonymous = Math.max(readings[1].anonymous, readings[2].anonymous)
  const lowestLateAnonymous = Math.min(...readings.slice(-3).map((r) => r.anonymous))
  assert.ok(lowestLateAnonymous - settledAnonymous <= 8, `the web process's anonymous memory once collected after each roast: ${shown}`)
  assert.deepEqual(await page.evaluate(() => window.__windowPageErrors ?? []), [])
})
