// ctest-timeout: 600
// The roast against the real core when feeds come and go: a roast after a reconnect keeps only its
// own feed, a session started again mid-roast leaves the roast whole, a started batch can be given
// up before the charge, the chart runs on the roast clock without a machine, the weigh-out refuses more roasted than green coffee, the chart on the screen
// is the picture its layers drew, and the stage switch in Preferences reaches an open roast view.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { letKeptRoastGo, openBatchPage, startNextBatch, testId } from './liveBatch.js'
import { invokeNative, launchBrowser, startProgram, waitFor } from './support.js'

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

const openPage = (options) => openBatchPage(chromium.browser, program, options)

// The page's own record of the primary session's ticks, read from the events the core emits.
async function recordTicks(page) {
  await page.evaluate(async () => {
    window.__ticks = []
    await window.__QUILLMOR_IPC__.listen('roast:tick', (event) => window.__ticks.push(event.payload.elapsedSeconds))
  })
}
const newestTick = (page) => page.evaluate(() => window.__ticks[window.__ticks.length - 1] ?? null)

async function simulatedProfile(page) {
  return invokeNative(page, 'hardware_profile_validate', {
    json: JSON.stringify({ id: 'feed-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
  })
}

test('a roast charged after the machine reconnected stores only its own feed, in rising time', async () => {
  const { page } = await openPage({ kg: 12, batch: 'FEED-1' })
  await recordTicks(page)
  const profile = await simulatedProfile(page)

  // A first session runs for a while, then the machine is stopped and connected again.
  await invokeNative(page, 'hardware_start', { profile })
  await waitFor(async () => (await newestTick(page)) >= 6, 'six seconds of the first session', 30000)
  await invokeNative(page, 'hardware_stop')
  await page.evaluate(() => (window.__ticks = []))
  await invokeNative(page, 'hardware_start', { profile })
  await waitFor(async () => (await newestTick(page)) >= 2, 'the second session under way', 30000)

  await startNextBatch(page, 'FEED-1')
  await page.click(testId('event-charge'))
  const charged = await newestTick(page)
  await waitFor(async () => (await newestTick(page)) >= charged + 3, 'three seconds of roast', 30000)
  await page.click(testId('event-drop'))
  await page.waitForSelector(testId('drop-dialog'))
  await page.locator(`${testId('drop-roasted')} input`).fill('10.2')
  await page.click(testId('drop-save'))
  await waitFor(async () => (await invokeNative(page, 'roasts_list')).length === 1, 'the stored roast')

  const [roast] = await invokeNative(page, 'roasts_list')
  const payload = JSON.parse((await invokeNative(page, 'roasts_get', { localUuid: roast.localUuid })).payload)
  const times = payload.samples.map((sample) => sample.t)
  assert.ok(times.length >= 10, `the roast has ${times.length} points`)
  const fallsBack = times.findIndex((t, i) => i > 0 && !(t > times[i - 1]))
  assert.equal(fallsBack, -1, `the curve falls back in time at point ${fallsBack}: ${times.join(', ')}`)
  // The second session had run only a few seconds at the charge: nothing older than it is kept.
  assert.ok(times[0] > -charged - 1, `the first point at ${times[0]} s predates the feed of the roast`)
  assert.ok(times[times.length - 1] <= payload.drop_seconds, 'no point after the drop')

  await invokeNative(page, 'hardware_stop')
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})

test('a machine session started again in the middle of a roast keeps the roast: its clock and curve run on to the drop', async () => {
  const { page } = await openPage({ kg: 12, batch: 'RESTART-1' })
  await recordTicks(page)
  const profile = await simulatedProfile(page)
  await invokeNative(page, 'hardware_start', { profile })
  await waitFor(async () => (await newestTick(page)) >= 2, 'the session under way', 30000)

  await startNextBatch(page, 'RESTART-1')
  await page.click(testId('event-charge'))
  const charged = await newestTick(page)
  await waitFor(async () => (await newestTick(page)) >= charged + 8, 'eight seconds of roast', 30000)
  // The roaster connects the machine again by hand: the new session counts its time from 0.
  await invokeNative(page, 'hardware_stop')
  await page.evaluate(() => (window.__ticks = []))
  await invokeNative(page, 'hardware_start', { profile })
  await waitFor(async () => (await newestTick(page)) >= 8, 'eight seconds of the new session', 30000)
  const clock = await page.locator(testId('roast-clock')).textContent()
  assert.ok(clock >= '00:16', `the roast clock reads ${clock} after sixteen seconds of roast`)
  const storedBefore = new Set((await invokeNative(page, 'roasts_list')).map((stored) => stored.localUuid))
  await page.click(testId('event-drop'))
  await page.waitForSelector(testId('drop-dialog'))
  await page.click(testId('drop-skip'))
  const newRoast = async () => (await invokeNative(page, 'roasts_list')).find((stored) => !storedBefore.has(stored.localUuid))
  await waitFor(newRoast, 'the stored roast')
  await invokeNative(page, 'hardware_stop')

  const roast = await newRoast()
  const payload = JSON.parse((await invokeNative(page, 'roasts_get', { localUuid: roast.localUuid })).payload)
  const times = payload.samples.map((sample) => sample.t)
  const fallsBack = times.findIndex((t, i) => i > 0 && !(t > times[i - 1]))
  assert.equal(fallsBack, -1, `the curve falls back in time at point ${fallsBack}: ${times.join(', ')}`)
  const drop = payload.events.find((event) => event.type === 'drop')
  assert.ok(payload.drop_seconds >= 16, `the drop is stored at ${payload.drop_seconds} s`)
  assert.equal(drop.time_seconds, payload.drop_seconds)
  // Every stretch of the roast is there: the start, the seconds before the restart, and after it.
  for (const [from, to] of [[0, 1], [3, 7], [payload.drop_seconds - 2, payload.drop_seconds]]) {
    assert.ok(times.some((t) => t >= from && t <= to), `no point between ${from} and ${to} s: ${times.join(', ')}`)
  }
  assert.ok(times[times.length - 1] <= payload.drop_seconds, 'no point after the drop')
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})

test('a started batch is given up before the charge: back in the queue and nothing for the cloud', async () => {
  const { page, num } = await openPage({ kg: 8, batch: 'CANCEL-1' })
  const rowOf = async () => (await invokeNative(page, 'schedules_list_unsynced')).find((schedule) => schedule.local_num === num)
  const rowBefore = await rowOf()
  const pendingBefore = await invokeNative(page, 'inventory_outbox_pending')
  await startNextBatch(page, 'CANCEL-1')

  await page.click(testId('abort-roast'))
  await page.getByRole('button', { name: 'Cancel roast' }).click()
  await page.waitForSelector(testId('destination-schedule'))
  assert.deepEqual(await invokeNative(page, 'inventory_outbox_pending'), pendingBefore)
  assert.deepEqual(await rowOf(), rowBefore)

  // The batch waits again as the next one, and Start now is offered for it.
  await page.click(testId('nav-live'))
  await waitFor(async () => (await page.locator(testId('next-up-line')).textContent().catch(() => '')).includes('CANCEL-1'), 'the batch next up again')
  assert.equal(await page.locator(testId('start-now')).isEnabled(), true)
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})

// Runs before the page's scripts: counts the chart's refreshes and the frames that drew them, and
// keeps the frame callbacks that asked for the next frame from inside themselves (a frame loop) and
// whose next frame is still to come. How many frames such a loop runs is measured by the live screen bench.
function watchFrameLoops() {
  const loops = (window.__frameLoops = { pending: 0, refreshes: 0, paints: 0 })
  new PerformanceObserver((list) => {
    loops.refreshes += list.getEntries().filter((entry) => entry.name === 'live-chart-refresh').length
    loops.paints += list.getEntries().filter((entry) => entry.name === 'live-chart-paint').length
  }).observe({ type: 'measure' })
  const request = window.requestAnimationFrame.bind(window)
  let running = null
  window.requestAnimationFrame = (callback) => {
    const looping = running === callback
    if (looping) loops.pending++
    return request((time) => {
      if (looping) loops.pending--
      running = callback
      try {
        callback(time)
      } finally {
        running = null
      }
    })
  }
}

test('without a machine the chart runs on the roast clock, and the weigh-out refuses more out than in', async () => {
  const { page } = await openPage({ kg: 12, batch: 'CLOCK-1', beforeLoad: watchFrameLoops })
  await startNextBatch(page, 'CLOCK-1')
  await page.click(testId('event-charge'))
  const chart = page.locator(testId('live-chart'))
  await waitFor(async () => Number(await chart.getAttribute('data-curve-end')) >= 3, 'the chart at three seconds of roast', 20000)
  // Each refresh is drawn in the next frame of the live events; the chart asks for no frames of
  // its own and rests until the next refresh.
  await waitFor(async () => (await page.evaluate(() => window.__frameLoops.refreshes)) >= 3, 'three chart refreshes', 20000)
  await waitFor(async () => (await page.evaluate(() => window.__frameLoops.paints)) >= 3, 'three refreshes drawn', 20000)
  await waitFor(async () => (await page.evaluate(() => window.__frameLoops.pending)) === 0, 'the chart at rest between refreshes', 20000)
  // A roast view opened again takes the page's charts over from the one that went, and draws its
  // refreshes on them.
  await page.click(testId('back-to-schedule'))
  await page.locator(testId('destination-schedule')).waitFor()
  await page.click(testId('nav-live'))
  await page.locator(testId('roast-view')).waitFor()
  const paintsBack = await page.evaluate(() => window.__frameLoops.paints)
  await waitFor(async () => (await page.evaluate(() => window.__frameLoops.paints)) >= paintsBack + 2, 'refreshes drawn in the view opened again', 20000)

  await page.click(testId('event-drop'))
  await page.waitForSelector(testId('drop-dialog'))
  const roasted = page.locator(`${testId('drop-roasted')} input`)
  await roasted.fill('102')
  await page.getByText('Roasted weight cannot exceed the green weight in.').waitFor()
  assert.equal(await page.locator(testId('drop-save')).isDisabled(), true)
  assert.equal(await page.locator(testId('drop-loss')).count(), 0)
  await roasted.fill('10.2')
  assert.equal(await page.locator(testId('drop-save')).isEnabled(), true)
  await page.click(testId('drop-skip'))
  assert.deepEqual(page.pageErrors, [])
  await page.context().close()
})

// The chart's own drawing canvases, shown (true) or hidden as the page keeps them: where the page
// shows the layers through canvases that hold their finished pictures, those are hidden instead.
const showOwnCanvases = (page, own) =>
  page.evaluate((own) => {
    for (const canvas of document.querySelectorAll('[data-testid="live-chart"] canvas')) {
      const shown = canvas.matches('[data-testid$="-shown"]')
      canvas.style.visibility = own ? (shown ? 'hidden' : 'visible') : ''
    }
  }, own)

// A screenshot of the chart as the page shows it and one with the chart's own canvases in place of
// the pictures, taken with no chart refresh between them (a pair a refresh came between is taken
// again).
async function chartShots(page) {
  const chart = page.locator(testId('live-chart'))
  const refreshes = () => page.evaluate(() => window.__frameLoops.refreshes)
  for (;;) {
    const before = await refreshes()
    const shown = await chart.screenshot()
    await showOwnCanvases(page, true)
    const own = await chart.screenshot()
    await showOwnCanvases(page, false)
    if ((await refreshes()) === before) return { shown, own }
  }
}

test('the live chart on the screen is the picture its layers drew, still and under the pointer', async () => {
  const { page } = await openPage({ kg: 12, batch: 'SHOWN-1', beforeLoad: watchFrameLoops })
  await recordTicks(page)
  await invokeNative(page, 'hardware_start', { profile: await simulatedProfile(page) })
  await startNextBatch(page, 'SHOWN-1')
  await page.click(testId('event-charge'))
  const chart = page.locator(testId('live-chart'))
  await waitFor(async () => Number(await chart.getAttribute('data-curve-end')) >= 3, 'the curve at three seconds of roast', 30000)
  // With nothing pointing at it, the chart draws a refresh by handing its lines their new points;
  // before the pointer reads the curves it takes that refresh itself, and draws the same picture.
  // The two drawings are compared with no refresh between them (else taken again).
  const taken = await page.evaluate(async () => {
    const host = document.querySelector('[data-testid="live-chart-curves"]')
    const drawing = () => [...host.querySelectorAll('canvas')].map((canvas) => canvas.toDataURL()).join()
    const loops = window.__frameLoops
    const deadline = performance.now() + 30000
    const paintedAfter = async (paints) => {
      while (loops.paints <= paints) {
        if (performance.now() > deadline) return false
        await new Promise((resolve) => setTimeout(resolve, 10))
      }
      return true
    }
    for (;;) {
      host.dispatchEvent(new PointerEvent('pointerleave'))
      if (!(await paintedAfter(loops.paints))) return 'no refresh drawn'
      const refreshes = loops.refreshes
      const drawn = drawing()
      host.dispatchEvent(new PointerEvent('pointerover'))
      if (!(await paintedAfter(loops.paints))) return 'the refresh not taken'
      if (loops.refreshes === refreshes) return drawing() === drawn ? 'the same' : 'drawn differently'
    }
  })
  assert.equal(taken, 'the same', 'the chart drew its refresh differently once it took it')
  await invokeNative(page, 'hardware_stop')

  // The chart's own canvases draw, but the screen shows them only through the pictures.
  const visibility = await page.evaluate(() =>
    [...document.querySelectorAll('[data-testid="live-chart"] canvas')].map((canvas) => [canvas.dataset.testid ?? 'drawn', getComputedStyle(canvas).visibility]),
  )
  assert.deepEqual(
    visibility.map(([name]) => name),
    ['live-chart-frame-shown', 'drawn', 'live-chart-curves-shown', 'drawn', 'live-chart-events-shown', 'drawn', 'live-chart-pointer-shown'],
    'a shown picture under each layer, and the curves\' pointer over them all',
  )
  assert.deepEqual(
    visibility.map(([, seen]) => seen),
    ['visible', 'hidden', 'visible', 'hidden', 'visible', 'hidden', 'visible'],
  )
  const still = await chartShots(page)
  assert.ok(still.shown.equals(still.own), 'the still chart on the screen differs from what its layers drew')

  // The pointer over the plot draws the axis pointer on the curve layer: the screen follows it.
  const box = await chart.boundingBox()
  await page.mouse.move(box.x + box.width * 0.4, box.y + box.height * 0.3)
  await waitFor(async () => !(await chart.screenshot()).equals(still.shown), 'the axis pointer on the screen')
  // The tooltip beside it glides into place: the pair is taken once the screen holds still.
  let previous = null
  await waitFor(async () => {
    const shot = await chart.screenshot()
    const settled = previous !== null && shot.equals(previous)
    previous = shot
    return settled
  }, 'the chart under the pointer at rest')
  const hovered = await chartShots(page)
  assert.ok(hovered.shown.equals(hovered.own), 'the chart under the pointer on the screen differs from what its layers drew')
  assert.deepEqual(page.pageErrors, [])
  await letKeptRoastGo(page)
  await page.context().close()
})

test('with stage auto-detect on the charge and the first crack are marked by hand; turning it off in Preferences frees the other stages', async () => {
  const { page } = await openPage({ kg: 12, batch: 'AUTO-1', autoDetect: 'true' })
  await startNextBatch(page, 'AUTO-1')
  await page.click(testId('event-charge'))
  await waitFor(async () => /\d:\d\d/.test(await page.locator(testId('event-charge')).textContent()), 'the charge marked by hand')
  assert.equal(await page.locator(testId('event-dryEnd')).isDisabled(), true)
  assert.equal(await page.locator(testId('event-firstCrackStart')).isEnabled(), true)

  await page.click(testId('roast-preferences'))
  await page.click(testId('pref-section-roasting'))
  await page.locator(`${testId('auto-detect')} input`).click()
  await page.keyboard.press('Escape')
  await waitFor(async () => await page.locator(testId('event-dryEnd')).isEnabled(), 'the dry end button enabled')
  assert.equal(await page.locator(testId('auto-detect-toggle')).getAttribute('aria-pressed'), 'false')
  assert.deepEqual(page.pageErrors, [])
  await letKeptRoastGo(page)
  await page.context().close()
})
