// The roast view of the real page against the real core during a hardware session: a line device
// on a loopback socket that streams a real roast's curve (roastLineDevice.mjs), read every 50 ms, so
// every figure changes at each reading and the page gets what a session at 20 Hz sends ("roast:tick"
// and "hardware:samples" per reading, "hardware:diagnostics" about once a second, the status
// changes), through the real bridge. Measured from a Chromium trace of the page's main thread over
// a 60 s roast, beside the same roast view with no session for as long (the reference, measured
// in the same run): main-thread time per tick over idle, the tasks' p99 and the longest task, and
// the chart's refresh times (the page's "live-chart-refresh" timings, the whole tasks they ran in,
// and the frames that drew them where the page draws a refresh in the next frame, timed as
// "live-chart-paint"). Then the same roast late: the ticks of the minutes up to a few seconds short
// of LATE_MINUTES are handed to the page in one go (a chart refresh costs more the more points the
// curve has, and a real roast runs for 10 to 13 minutes), the session's own ticks go on from there,
// and once they reach LATE_MINUTES the chart's refreshes are timed once more for as long. Last, the
// floor under the cost per tick: a bare page on the same origin and bridge that shows the tick's
// figures (bareReadoutsPage.mjs), with no session and with one, each for as long.
// Usage: node bench/web/live_screen_bench.mjs <quillmor binary> [seconds]
import { spawn } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { bareReadoutsPage } from './bareReadoutsPage.mjs'
import { startRoastLineDevice } from './roastLineDevice.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const root = resolve(here, '../..')
const require = createRequire(join(root, 'web', 'package.json'))
const playwright = await import(require.resolve('playwright-core'))
const chromium = playwright.chromium ?? playwright.default.chromium

const binary = process.argv[2]
if (!binary) throw new Error('usage: live_screen_bench.mjs <quillmor binary> [seconds]')
const SECONDS = Number(process.argv[3] ?? 60)
const READ_INTERVAL_MS = 50
// Where the late part of the roast starts, in minutes after the charge; it is timed up to a minute
// later, the end of the chart's time axis (13 minutes).
const LATE_MINUTES = 12
// The handed-in ticks stop this many seconds short of LATE_MINUTES, and the session's own ticks fill
// them before the late part is timed. The page's first refreshes after the jump are not what a
// refresh costs a roast at minute 12: they run code the engine had tuned for the short curve before
// the jump and collect the jump's own garbage, while a roast reaches minute 12 a tick at a time.
// Those refreshes are printed on their own.
const SETTLE_SECONDS = 5
// The bench's own waits poll on a timer: polling on animation frames would keep a frame loop of its
// own running and count as the page's.
const POLLING = { polling: 100 }
// Where the bench serves the bare page on the core's origin.
const BARE_PAGE_PATH = '/bench-bare-readouts'

function startHost(home) {
  const child = spawn(binary, ['--headless'], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), NO_COLOR: '1' },
    stdio: ['ignore', 'pipe', 'ignore'],
  })
  let seen = ''
  return new Promise((ok, fail) => {
    child.stdout.on('data', (chunk) => {
      seen += chunk
      const match = /listening on (\S+)/.exec(seen)
      if (match) ok({ url: match[1], stop: () => new Promise((done) => (child.once('exit', done), child.kill('SIGTERM'))) })
    })
    child.once('exit', (code) => fail(new Error(`the host ended with ${code}`)))
  })
}

// Runs before the page's scripts: counts the events the bridge delivers, and collects the chart's
// refresh timings. The page's handler of "roast:tick" is kept as window.__benchTick and the newest
// tick as window.__benchNewestTick; every tick's elapsed time and timestamp are moved on by
// window.__benchTickShift (seconds): the ticks handed in for the late part of the roast come
// before the session's own, which then follow them.
function observePage() {
  window.__benchEvents = {}
  window.__benchRefreshes = []
  window.__benchTickShift = 0
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === 'live-chart-refresh') window.__benchRefreshes.push(entry.duration)
  }).observe({ type: 'measure' })
  // For every frame callback that asks for the next frame from inside itself (the chart's frame
  // loop), the most frames it ran in a row: a refresh draws in one, and the loop then stops within
  // a few (it once ran ten frames with nothing to draw after every refresh).
  window.__benchFrameLoopLongest = 0
  const request = window.requestAnimationFrame.bind(window)
  const streaks = new Map()
  const askedBySelf = new Set()
  let running = null
  window.requestAnimationFrame = (callback) => {
    if (running === callback) askedBySelf.add(callback)
    else askedBySelf.delete(callback)
    return request((time) => {
      const streak = askedBySelf.has(callback) ? (streaks.get(callback) ?? 1) + 1 : 1
      streaks.set(callback, streak)
      window.__benchFrameLoopLongest = Math.max(window.__benchFrameLoopLongest, streak)
      running = callback
      try {
        callback(time)
      } finally {
        running = null
      }
    })
  }
  const define = Object.defineProperty
  Object.defineProperty = function (target, key, descriptor) {
    if (target === window && key === '__QUILLMOR_IPC__' && descriptor && descriptor.value) {
      const bridge = descriptor.value
      const listen = (event, handler) => {
        if (event === 'roast:tick') window.__benchTick = handler
        return bridge.listen(event, (message) => {
          window.__benchEvents[event] = (window.__benchEvents[event] ?? 0) + 1
          const shift = window.__benchTickShift
          if (event === 'roast:tick' && shift !== 0 && message?.payload) {
            const payload = message.payload
            message = {
              ...message,
              payload: { ...payload, elapsedSeconds: payload.elapsedSeconds + shift, timestampMs: payload.timestampMs + shift * 1000 },
            }
          }
          if (event === 'roast:tick' && message?.payload) window.__benchNewestTick = message.payload
          return handler(message)
        })
      }
      descriptor = { ...descriptor, value: Object.freeze({ ...bridge, listen }) }
    }
    return define.call(Object, target, key, descriptor)
  }
}

const quantile = (values, q) => {
  if (values.length === 0) return NaN
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
}

// The renderer main thread's top-level tasks in a trace, within the span between the page's two
// console time stamps named `from` and `to` (the measured window: the trace itself starts before
// and ends after it, and the ticks are counted at those two stamps). The main thread is the thread
// named CrRendererMain with the most task time. Each task's wall time (ms), and beside the list its
// thread CPU time (`cpu`, ms), which a loaded machine moves less: time spent waiting for a core is
// not in it, and the window's length (`seconds`).
function mainThreadTasks(events, from, to) {
  const stamp = (name) => events.find((e) => e.name === 'TimeStamp' && e.args?.data?.message === name)?.ts
  const start = stamp(from)
  const end = stamp(to)
  if (start === undefined || end === undefined) throw new Error(`the trace lacks the time stamps ${from} and ${to}`)
  const mains = new Set(
    events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`),
  )
  const byThread = new Map()
  for (const e of events) {
    if (e.ph !== 'X' || e.name !== 'RunTask' || !mains.has(`${e.pid}:${e.tid}`)) continue
    if (e.ts < start || e.ts >= end) continue
    const key = `${e.pid}:${e.tid}`
    if (!byThread.has(key)) byThread.set(key, Object.assign([], { cpu: 0 }))
    const tasks = byThread.get(key)
    tasks.push(e.dur / 1000)
    tasks.cpu += (e.tdur ?? e.dur) / 1000
    ;(tasks.spans ??= []).push(e)
  }
  let best = Object.assign([], { cpu: 0 })
  for (const tasks of byThread.values()) {
    if (tasks.reduce((a, b) => a + b, 0) > best.reduce((a, b) => a + b, 0)) best = tasks
  }
  best.seconds = (end - start) / 1e6
  best.spans ??= []
  return best
}

// The wall time (ms) of each whole task of `tasks` (mainThreadTasks) in which the page timed
// something as `name` (performance.measure): what the work cost the main thread in all, with what
// the engine did in the same task after the page's own code (styles, layout, a canvas's drawing).
function enclosingTaskTimes(events, tasks, name) {
  const starts = events.filter((e) => e.name === name && e.cat.includes('blink.user_timing') && (e.ph === 'b' || e.ph === 'X' || e.ph === 'R'))
  const times = []
  for (const mark of starts) {
    const task = tasks.spans.find((t) => t.ts <= mark.ts && mark.ts < t.ts + t.dur)
    if (task) times.push(task.dur / 1000)
  }
  return times
}

// The bench's three tools on one tab of a browser: a traced window of the main thread, a wait in
// the page, and starting the session.
function measuring(browser, page) {
  // The window measured is the one between two time stamps the page writes into the trace, each
  // in the same task that reads the event counters: the ticks counted and the tasks summed cover
  // the same span (starting and stopping the trace take seconds of their own on a loaded machine,
  // while the session's ticks go on).
  const traced = async (fn) => {
    await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing'] })
    const mark = (name) =>
      page.evaluate((label) => {
        console.timeStamp(label)
        return { events: { ...window.__benchEvents }, refreshes: window.__benchRefreshes.length }
      }, name)
    const before = await mark('bench-window-start')
    await fn()
    const after = await mark('bench-window-end')
    const events = JSON.parse((await browser.stopTracing()).toString('utf8')).traceEvents ?? []
    const tasks = mainThreadTasks(events, 'bench-window-start', 'bench-window-end')
    const refreshTasks = enclosingTaskTimes(events, tasks, 'live-chart-refresh')
    const paintTasks = enclosingTaskTimes(events, tasks, 'live-chart-paint')
    const ticks = (after.events['roast:tick'] ?? 0) - (before.events['roast:tick'] ?? 0)
    const refreshTimes = await page.evaluate(({ from, to }) => window.__benchRefreshes.slice(from, to), { from: before.refreshes, to: after.refreshes })
    const seconds = tasks.seconds
    return { tasks, ticks, seconds, refreshTimes, refreshTasks, paintTasks, busyPerSecond: tasks.reduce((a, b) => a + b, 0) / seconds, cpuPerSecond: tasks.cpu / seconds }
  }
  const wait = (seconds) => page.evaluate((ms) => new Promise((done) => setTimeout(done, ms)), seconds * 1000)

  // A session on the line device, read every 50 ms, once its ticks flow.
  const startSession = async () => {
    await page.evaluate(async (profile) => {
      const ipc = window.__QUILLMOR_IPC__
      const valid = await ipc.invoke('hardware_profile_validate', { json: JSON.stringify(profile) })
      await ipc.invoke('hardware_start', { profile: valid })
    }, device.profile(READ_INTERVAL_MS))
    await page.waitForFunction(() => (window.__benchEvents['roast:tick'] ?? 0) > 20, null, POLLING)
  }
  return { traced, wait, startSession }
}

// The main thread's time and CPU per tick (ms) of a traced window with a session (`traced`) over
// those of the same page's window with none.
function perTickOverIdle(session, idle) {
  const tickRate = session.ticks / session.seconds
  return { busy: (session.busyPerSecond - idle.busyPerSecond) / tickRate, cpu: (session.cpuPerSecond - idle.cpuPerSecond) / tickRate }
}

const launch = (extraArgs = []) =>
  chromium.launch({
    executablePath: process.env.QUILLMOR_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', ...extraArgs],
  })
const newTab = async (browser) => {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'en-GB' })
  await context.addInitScript(observePage)
  return { context, page: await context.newPage() }
}

const device = await startRoastLineDevice({ lineMs: READ_INTERVAL_MS })
const browser = await launch()
let floorBrowser = null
const home = mkdtempSync(join(tmpdir(), 'quillmor-live-screen-'))
const host = await startHost(home)
try {
  const { context, page } = await newTab(browser)
  await page.goto(host.url, { waitUntil: 'load' })
  await page.evaluate(() => localStorage.setItem('didadir.devToolbar', '1'))
  await page.reload({ waitUntil: 'load' })
  const first = await page.waitForSelector('[data-testid="app-shell"], [data-testid="use-offline"]')
  if ((await first.getAttribute('data-testid')) === 'use-offline') await first.click()
  await page.waitForSelector('[data-testid="app-shell"]')
  // No session: the page's own launch session is stopped, so the reference hears no ticks.
  await page.evaluate(() => window.__QUILLMOR_IPC__.invoke('hardware_stop', {}))
  await page.click('[data-testid="nav-live"]')
  await page.waitForSelector('[data-testid="destination-live"] [data-testid="open-schedule"]')
  await page.click('[data-testid="dev-active"]')
  await page.waitForSelector('[data-testid="roast-view"]')

  const { traced, wait, startSession } = measuring(browser, page)
  const idle = await traced(() => wait(SECONDS))

  await startSession()
  // The roast begins: the device charges and the charge is marked by hand at once, so the clock, the
  // phase bar and the curve run as in a real roast (the detectors are off: the bench times the view,
  // not the moment a detector fires).
  const toggle = page.locator('[data-testid="auto-detect-toggle"]')
  if ((await toggle.getAttribute('aria-pressed')) === 'true') await toggle.click()
  await page.waitForSelector('[data-testid="auto-detect-toggle"][aria-pressed="false"]')
  device.charge()
  await page.click('[data-testid="event-charge"]')
  await page.waitForSelector('[data-testid="event-charge"][data-state="done"]')
  // The charge is marked at the newest reading (to within a tick).
  const chargeElapsed = await page.evaluate(() => window.__benchNewestTick.elapsedSeconds)
  const live = await traced(() => wait(SECONDS))

  // Late in the roast: the ticks from here to SETTLE_SECONDS short of LATE_MINUTES after the
  // charge, one per read interval, are handed to the page's tick handler in one go, shaped like the
  // newest one with a roast's rising temperatures (and a little noise, as a probe reads); the
  // session's own ticks are then moved on past them.
  const jump = await page.evaluate(
    ({ charge, lateSeconds, readIntervalMs }) => {
      const seen = window.__benchTick
      const newest = window.__benchNewestTick
      const from = newest.elapsedSeconds
      const step = readIntervalMs / 1000
      const shift = charge + lateSeconds - from
      let noise = 1
      const jitter = () => ((noise = (noise * 16807) % 2147483647) / 2147483647 - 0.5) * 0.4
      for (let at = from + step; at < from + shift; at += step) {
        const t = at - charge
        const bt = 200 - 110 * Math.exp(-t / 240) + jitter()
        const et = 235 - 25 * Math.exp(-t / 120) + jitter()
        const payload = { ...newest, elapsedSeconds: at, timestampMs: newest.timestampMs + (at - from) * 1000, btC: bt, etC: et }
        seen({ payload })
      }
      window.__benchTickShift = shift
      return { shift, jumpedTo: newest.elapsedSeconds + shift - charge }
    },
    { charge: chargeElapsed, lateSeconds: LATE_MINUTES * 60 - SETTLE_SECONDS, readIntervalMs: READ_INTERVAL_MS },
  )
  // The device's roast moves on as far, so its readings go on from the handed-in curve.
  device.skip(jump.shift)
  const { jumpedTo } = jump
  await page.waitForFunction((seconds) => Number(document.querySelector('[data-testid="live-chart"]')?.dataset.curveEnd) >= seconds - 1, jumpedTo, POLLING)
  const settleFrom = await page.evaluate(() => window.__benchRefreshes.length)
  await page.waitForFunction(
    ({ charge, seconds }) => window.__benchNewestTick.elapsedSeconds - charge >= seconds,
    { charge: chargeElapsed, seconds: LATE_MINUTES * 60 },
    POLLING,
  )
  const settling = await page.evaluate((from) => window.__benchRefreshes.slice(from), settleFrom)
  const lateFrom = await page.evaluate((charge) => window.__benchNewestTick.elapsedSeconds - charge, chargeElapsed)
  const late = await traced(() => wait(SECONDS))
  await page.evaluate(() => window.__QUILLMOR_IPC__.invoke('hardware_stop', {}))
  const frameLoopLongest = await page.evaluate(() => window.__benchFrameLoopLongest)
  await context.close()

  // The floor: the bare page on the core's origin and bridge, first with no session and then with
  // a new one, each for as long. The bare page comes from the bench, not from the core, so the
  // browser would keep it from the core's loopback address: the floor's own browser, launched only
  // now, lets it through and is otherwise the same.
  floorBrowser = await launch(['--disable-features=LocalNetworkAccessChecks'])
  const bareTab = await newTab(floorBrowser)
  const address = new URL(host.url)
  await bareTab.page.route(`${address.origin}${BARE_PAGE_PATH}*`, (route) =>
    route.fulfill({ contentType: 'text/html', body: bareReadoutsPage(root) }),
  )
  await bareTab.page.goto(`${address.origin}${BARE_PAGE_PATH}${address.search}`, { waitUntil: 'load' })
  await bareTab.page.evaluate(() => window.__benchBareReady)
  // The pointer rests over the figures, as it rests over the roast view after the bench's clicks.
  const figures = await bareTab.page.locator('#ror').boundingBox()
  await bareTab.page.mouse.move(figures.x + figures.width / 2, figures.y + figures.height / 2)
  const floor = measuring(floorBrowser, bareTab.page)
  const bareIdle = await floor.traced(() => floor.wait(SECONDS))
  await floor.startSession()
  const bare = await floor.traced(() => floor.wait(SECONDS))
  await bareTab.page.evaluate(() => window.__QUILLMOR_IPC__.invoke('hardware_stop', {}))
  await bareTab.context.close()

  const ms = (t) => `${t.toFixed(2)} ms`
  // The whole tasks around the refreshes, and, where the page leaves the chart's drawing to the
  // next frame, the frames that draw it.
  const printRefreshTasks = (when, measured) => {
    const { refreshTasks, paintTasks } = measured
    const figures = (times) => `median ${ms(quantile(times, 0.5))}, p95 ${ms(quantile(times, 0.95))}`
    let line = `tasks with a chart refresh${when}: ${refreshTasks.length}, ${figures(refreshTasks)}`
    if (paintTasks.length > 0) line += `; frames drawing the refreshed chart: ${paintTasks.length}, ${figures(paintTasks)}`
    console.log(line)
  }
  const tickRate = live.ticks / live.seconds
  const view = perTickOverIdle(live, idle)
  console.log(`roast view in chromium during a hardware session on a line device streaming a roast, read every ${READ_INTERVAL_MS} ms, ${SECONDS} s each (reference: the same view with no session)`)
  console.log(`ticks received: ${live.ticks} in ${live.seconds.toFixed(1)} s (${tickRate.toFixed(1)} a second); chart refreshes: ${live.refreshTimes.length}`)
  console.log(`main thread: idle ${ms(idle.busyPerSecond)} per second, session ${ms(live.busyPerSecond)} per second, ${(live.busyPerSecond / idle.busyPerSecond).toFixed(2)}x reference`)
  console.log(`main thread per tick over idle: ${ms(view.busy)}`)
  console.log(`main thread CPU per tick over idle: ${ms(view.cpu)} (idle ${ms(idle.cpuPerSecond)} per second, session ${ms(live.cpuPerSecond)})`)
  const floorView = perTickOverIdle(bare, bareIdle)
  console.log(
    `bare page on the same bridge showing the tick's three figures, the floor (${bare.ticks} ticks): main thread per tick over idle ` +
      `${ms(floorView.busy)}, CPU ${ms(floorView.cpu)}`,
  )
  console.log(`roast view over the bare page: ${ms(view.busy - floorView.busy)} per tick; ratio roast view/bare page: ${(view.busy / floorView.busy).toFixed(2)}`)
  console.log(`roast view over the bare page in CPU: ${ms(view.cpu - floorView.cpu)} per tick; ratio roast view/bare page in CPU: ${(view.cpu / floorView.cpu).toFixed(2)}`)
  console.log(`tasks p99: session ${ms(quantile(live.tasks, 0.99))}, idle ${ms(quantile(idle.tasks, 0.99))}`)
  console.log(`longest task: session ${ms(Math.max(...live.tasks))}, idle ${ms(Math.max(...idle.tasks))}`)
  console.log(`ratio longest task session/idle: ${(Math.max(...live.tasks) / Math.max(...idle.tasks)).toFixed(2)}`)
  console.log(`chart refresh: median ${ms(quantile(live.refreshTimes, 0.5))}, p95 ${ms(quantile(live.refreshTimes, 0.95))}`)
  console.log(`chart frame loop: longest run of frames in a row ${frameLoopLongest} (a refresh draws in one)`)
  printRefreshTasks('', live)
  console.log(
    `late in the roast, ${(lateFrom / 60).toFixed(1)} to ${((lateFrom + SECONDS) / 60).toFixed(1)} min after the charge: ` +
      `${late.ticks} ticks, ${late.refreshTimes.length} chart refreshes`,
  )
  console.log(
    `refreshes after the jump to ${(jumpedTo / 60).toFixed(1)} min, while the session's ticks reach ${LATE_MINUTES} min (not in the figures below): ` +
      `${settling.map((t) => t.toFixed(1)).join(', ')} ms`,
  )
  console.log(`chart refresh late in the roast: median ${ms(quantile(late.refreshTimes, 0.5))}, p95 ${ms(quantile(late.refreshTimes, 0.95))}`)
  printRefreshTasks(' late in the roast', late)
  console.log(
    `ratio chart refresh late/early in the roast: median ${(quantile(late.refreshTimes, 0.5) / quantile(live.refreshTimes, 0.5)).toFixed(2)}, ` +
      `p95 ${(quantile(late.refreshTimes, 0.95) / quantile(live.refreshTimes, 0.95)).toFixed(2)}`,
  )
} finally {
  await browser.close()
  await floorBrowser?.close()
  await host.stop()
  await device.close()
  rmSync(home, { recursive: true, force: true })
}
