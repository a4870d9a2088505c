// ctest-timeout: 900
// A day of roasts in the window: the live chart's canvases are the page's, not made anew for each
// roast, so the web process's malloc heap (where the canvases' pixels live) stays level from roast
// to roast instead of waiting, roast after roast, for the script engine to collect the canvases
// the last views left. Read back on the live screen's waiting view after each roast, and again
// after the collection the web process offers the page, which also hands the freed heap back.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { after, before, test } from 'node:test'
import { invokeIn, offlineWithWeighedBatch, roastNextBatch, startSimulatedRoaster } from './liveRoastSetup.js'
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

// The proportional size of the process's mappings named `name` (all of them when null), in MB.
function pssMb(pid, name = null) {
  let total = 0
  let counted = false
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line)
    if (head) counted = name === null || head[1] === name
    const pss = /^Pss:\s+(\d+) kB/.exec(line)
    if (pss && counted) total += Number(pss[1])
  }
  return total / 1024
}

test('roast after roast, the web process holds no more malloc heap than after its third roast, and once collected no more than after its first', async () => {
  const batches = Array.from({ length: ROASTS }, (_, i) => `DAY-${i + 1}`)
  await offlineWithWeighedBatch(page, ...batches)
  await startSimulatedRoaster(page, 'day-sim')
  const [web] = processesOfHome(programWindow.home, 'WebKitWebProces')
  assert.ok(web, 'the window has a web process of its own')

  const readings = []
  for (let i = 0; i < ROASTS; i++) {
    await roastNextBatch(page)
    const heap = pssMb(web, '[heap]')
    const all = pssMb(web)
    // The collection the page asks for once it has settled after the roast view went.
    await page.evaluate(() => window.__QUILLMOR_WEB_PROCESS__.collectGarbage() ?? true)
    readings.push({ heap, all, collected: pssMb(web, '[heap]') })
  }
  // The first roasts load and set up what the page keeps for the day. A roast view that made
  // canvases of its own left some 10-35 MB of pixels in this heap until a collection came, which
  // in this window came rarely: five roasts then added 50-170 MB (emptying those canvases as the
  // view went did not give the pixels back).
  const shown = readings
    .map((r, i) => `roast ${i + 1}: heap ${r.heap.toFixed(1)} MB of ${r.all.toFixed(1)} MB, ${r.collected.toFixed(1)} MB once collected`)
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
  assert.deepEqual(await page.evaluate(() => window.__windowPageErrors ?? []), [])
})
