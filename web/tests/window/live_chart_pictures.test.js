// ctest-timeout: 600
// The live chart in the program's own window (WebKitGTK): the window shows the chart's layers
// through canvases that hold their finished pictures, and what it shows is what the chart's own
// drawing canvases hold, with the chart still and under the pointer; the event labels of events a
// second apart, beside the temperature axis, cover neither each other nor the axis figures.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startWindow } from './webdriver_page.js'

const testId = (id) => `[data-testid="${id}"]`
const CHART = testId('live-chart')
const pad = (n) => String(n).padStart(2, '0')

let programWindow
let page

const invoke = (cmd, args = {}) => page.evaluate(([c, a]) => globalThis.__QUILLMOR_IPC__.invoke(c, a), [cmd, args])

// The local calendar day, as the schedule files a batch under.
function today() {
  const d = new Date()
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

before(async () => {
  programWindow = await startWindow({ colorScheme: 'light', viewport: { width: 1440, height: 900 } })
  page = programWindow.page
  await page.click(testId('use-offline'))
  await page.waitForSelector(testId('app-shell'))
  // Only the test's click marks the charge.
  await invoke('settings_set', { key: 'autoDetect.enabled', value: 'false' })
  await invoke('settings_set', { key: 'charge.autoStartEnabled', value: 'false' })
  const input = {
    dry_inventory_id: -5,
    green_weight_kg: 12,
    scheduled_date: today(),
    bean_name_snapshot: 'Finca Lerida',
  }
  // The next batch is the one planned earliest.
  for (const [batch_number, scheduled_time] of [['WINDOW-1', '08:00'], ['WINDOW-2', '09:00']]) {
    const { schedule } = await invoke('schedules_create_local', { input: { ...input, batch_number, scheduled_time }, outboxPayload: '{}', allocations: null })
    await invoke('schedules_mark_weighed_local', { scheduleLocalNum: schedule.local_num, actualGreenKg: 12 })
  }
  await page.reload()
  await page.waitForSelector(testId('app-shell'))
})

after(async () => {
  await programWindow?.close()
})

// The chart's region of the window, in the picture's pixels, short of the band along its right edge
// where the view's overlay scroll bar fades in and out on its own (nothing of the chart is drawn
// there).
const SCROLL_BAR_BAND = 12
async function chartClip() {
  return page.evaluate(([selector, band]) => {
    const r = document.querySelector(selector).getBoundingClientRect()
    const scale = devicePixelRatio
    return { x: Math.round(r.left * scale), y: Math.round(r.top * scale), width: Math.round((r.width - band) * scale), height: Math.round(r.height * scale) }
  }, [CHART, SCROLL_BAR_BAND])
}

// Shows the chart's own drawing canvases in place of the pictures (true), or as the page keeps them.
const showOwnCanvases = (own) =>
  page.evaluate((own) => {
    for (const canvas of document.querySelectorAll('[data-testid="live-chart"] canvas')) {
      const shown = canvas.matches('[data-testid$="-shown"]')
      canvas.style.visibility = own ? (shown ? 'hidden' : 'visible') : ''
    }
  }, own)

const refreshes = () => page.evaluate(() => globalThis.__chartRefreshes)

// The chart as the window shows it and with the chart's own canvases instead, with no chart refresh
// between the two pictures (a pair a refresh came between is taken again).
async function chartPictures() {
  const clip = await chartClip()
  for (;;) {
    const before = await refreshes()
    const shown = await page.screenshot({ clip })
    await showOwnCanvases(true)
    const own = await page.screenshot({ clip })
    await showOwnCanvases(false)
    if ((await refreshes()) === before) return { shown, own }
  }
}

// Records the event once the roast clock shows `seconds`.
async function markAt(type, seconds) {
  await page.waitForFunction(
    ([selector, at]) => {
      const [m, s] = document.querySelector(selector).textContent.trim().split(':').map(Number)
      return m * 60 + s >= at
    },
    [testId('roast-clock'), seconds],
    { timeout: 60_000 },
  )
  await page.click(testId(`event-${type}`))
}

const covers = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height

/** The event labels the live chart drew, and which other texts each covers (the bean temperature's moving end label aside). */
async function coveredTexts() {
  const texts = JSON.parse((await page.locator(CHART).getAttribute('data-texts')) ?? '[]').filter((box) => !box.text.startsWith('●'))
  const labels = texts.filter((box) => /^(CHARGE|DRY|FC)\b/.test(box.text))
  const problems = []
  for (const label of labels) {
    for (const other of texts) if (other !== label && covers(label, other)) problems.push(`"${label.text}" covers "${other.text}"`)
  }
  return { labels: labels.map((box) => box.text), problems }
}

test('the window shows the live chart as its layers drew it, still and under the pointer, its event labels apart', async () => {
  await page.click(testId('nav-live'))
  await page.waitForSelector(testId('next-up-line'), { hasText: 'WINDOW-1' })
  await page.click(testId('start-now'))
  await page.waitForSelector(testId('roast-view'))
  await page.evaluate(() => {
    globalThis.__chartRefreshes = 0
    new PerformanceObserver((list) => {
      globalThis.__chartRefreshes += list.getEntries().filter((entry) => entry.name === 'live-chart-refresh').length
    }).observe({ type: 'measure' })
  })
  const profile = await invoke('hardware_profile_validate', {
    json: JSON.stringify({ id: 'feed-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
  })
  await invoke('hardware_start', { profile })
  try {
    await page.click(testId('event-charge'))
    await markAt('dryEnd', 1)
    await markAt('firstCrackStart', 2)
    await page.waitForFunction((selector) => Number(document.querySelector(selector)?.getAttribute('data-curve-end')) >= 3, CHART, { timeout: 60_000 })
    // The chart draws the last label with a refresh that needs the feed: on a busy machine it may
    // come after the curve's third second.
    await page.waitForFunction((selector) => /"FC · /.test(document.querySelector(selector)?.getAttribute('data-texts') ?? ''), CHART, { timeout: 60_000 })
  } finally {
    await invoke('hardware_stop')
  }

  // The window can hold pictures in canvases: the chart's own canvases draw, hidden under them.
  const visibility = await page.evaluate(() =>
    [...document.querySelectorAll('[data-testid="live-chart"] canvas')].map((canvas) => [canvas.dataset.testid ?? 'drawn', getComputedStyle(canvas).visibility]),
  )
  assert.deepEqual(visibility, [
    ['live-chart-frame-shown', 'visible'],
    ['drawn', 'hidden'],
    ['live-chart-curves-shown', 'visible'],
    ['drawn', 'hidden'],
    ['live-chart-events-shown', 'visible'],
    ['drawn', 'hidden'],
    ['live-chart-pointer-shown', 'visible'],
  ])
  const still = await chartPictures()
  assert.ok(still.shown.equals(still.own), 'the still chart in the window differs from what its layers drew')

  // The three labels close together at the plot's left edge (their times depend on how fast the clicks came), each clear of the others and of the axis figures.
  const { labels, problems } = await coveredTexts()
  assert.match(labels.join(' | '), /^CHARGE \| DRY · 0:[0-5]\d \| FC · 0:[0-5]\d$/)
  assert.deepEqual(problems, [])

  // The pointer over the plot draws the axis pointer on the curve layer; the window follows it.
  await page.hover(CHART)
  const clip = await chartClip()
  // The tooltip beside it glides into place: the pair is taken once the window holds still.
  const deadline = Date.now() + 60_000
  let previous = null
  for (let settled = false; !settled; ) {
    assert.ok(Date.now() < deadline, 'the chart under the pointer never came to rest with its axis pointer drawn')
    const shot = await page.screenshot({ clip })
    settled = previous !== null && shot.equals(previous) && !shot.equals(still.shown)
    previous = shot
  }
  const hovered = await chartPictures()
  assert.ok(hovered.shown.equals(hovered.own), 'the chart under the pointer in the window differs from what its layers drew')
  assert.deepEqual(page.pageErrors, [])
})

// The page keeps the chart's canvases from one roast to the next: the next roast's view shows its
// own chart, as its layers drew it.
test("the next roast's view shows its live chart as its layers drew it", async () => {
  const profile = await invoke('hardware_profile_validate', {
    json: JSON.stringify({ id: 'feed-sim', name: 'Simulated roaster', connector: 'simulated', readIntervalMs: 200 }),
  })
  await invoke('hardware_start', { profile })
  await page.click(testId('event-drop'))
  await page.fill(`${testId('drop-roasted')} input`, '10.2')
  await page.click(testId('drop-save'))
  await page.waitForSelector(testId('drop-dialog'), { state: 'detached' })
  await page.waitForSelector(testId('next-up-line'), { hasText: 'WINDOW-2' })
  await page.click(testId('start-now'))
  await page.waitForSelector(testId('roast-view'))
  await page.evaluate(() => {
    globalThis.__chartPaints = 0
    new PerformanceObserver((list) => {
      globalThis.__chartPaints += list.getEntries().filter((entry) => entry.name === 'live-chart-paint').length
    }).observe({ type: 'measure' })
  })
  try {
    await page.click(testId('event-charge'))
    await page.waitForFunction((selector) => Number(document.querySelector(selector)?.getAttribute('data-curve-end')) >= 2, CHART, { timeout: 60_000 })
    // The chart draws the new roast's refreshes as they come.
    await page.waitForFunction(() => globalThis.__chartPaints >= 3, null, { timeout: 60_000 })
    await page.waitForFunction((selector) => /"CHARGE/.test(document.querySelector(selector)?.getAttribute('data-texts') ?? ''), CHART, { timeout: 60_000 })
  } finally {
    await invoke('hardware_stop')
  }
  const { labels } = await coveredTexts()
  assert.deepEqual(labels, ['CHARGE'], "the first roast's event labels are gone")
  const still = await chartPictures()
  assert.ok(still.shown.equals(still.own), "the next roast's chart in the window differs from what its layers drew")
  assert.deepEqual(page.pageErrors, [])
})
