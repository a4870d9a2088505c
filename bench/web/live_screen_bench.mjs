// The roast view of the real page against the real core, fed "roast:sample" events at 20 a second:
// the page's main-thread time per second of ticks on a short (600) and on a full (7,200) live
// buffer, beside the same page idle for as long (the reference, measured in the same run). The
// samples go through the page's own subscription: the bench keeps the handlers the page gives
// the native bridge and calls them as the bridge does when the core sends an event.
// Usage: node bench/web/live_screen_bench.mjs <quillmor binary>
import { spawn } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const require = createRequire(join(resolve(here, '../../web'), 'package.json'))
const playwright = await import(require.resolve('playwright-core'))
const chromium = playwright.chromium ?? playwright.default.chromium

const binary = process.argv[2]
if (!binary) throw new Error('usage: live_screen_bench.mjs <quillmor binary>')
const TICKS_PER_SECOND = 20
const SECONDS = 10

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

// Runs before the page's scripts: the bridge's `listen` is wrapped so the bench holds every handler.
function keepBridgeHandlers() {
  const define = Object.defineProperty
  window.__benchHandlers = new Map()
  Object.defineProperty = function (target, key, descriptor) {
    if (target === window && key === '__QUILLMOR_IPC__' && descriptor && descriptor.value) {
      const bridge = descriptor.value
      const listen = (event, handler) => {
        if (!window.__benchHandlers.has(event)) window.__benchHandlers.set(event, [])
        window.__benchHandlers.get(event).push(handler)
        return bridge.listen(event, handler)
      }
      descriptor = { ...descriptor, value: Object.freeze({ ...bridge, listen }) }
    }
    return define.call(Object, target, key, descriptor)
  }
}

// In the page: `count` samples at once, or ticks at 20 a second for `seconds`; a smooth roast curve.
function feed({ count = 0, seconds = 0, ticksPerSecond }) {
  const handlers = window.__benchHandlers.get('roast:sample') ?? []
  window.__benchElapsed ??= 0
  const push = () => {
    window.__benchElapsed += 1 / ticksPerSecond
    const t = window.__benchElapsed
    const payload = {
      timestampMs: Date.now(),
      elapsedSeconds: t,
      btC: 200 - 100 * Math.exp(-t / 60) + 0.02 * t + Math.sin(t * 7) * 0.3,
      etC: 230 + 10 * Math.sin(t / 300),
      rorCPerMin: 8,
      gasPct: 40,
      fanPct: 30,
      drumRpm: 60,
      quality: 'ok',
    }
    for (const handler of handlers) handler({ event: 'roast:sample', id: 0, payload })
  }
  for (let i = 0; i < count; i++) push()
  if (seconds === 0) return Promise.resolve()
  return new Promise((done) => {
    let left = seconds * ticksPerSecond
    const timer = setInterval(() => {
      push()
      if (--left === 0) {
        clearInterval(timer)
        done()
      }
    }, 1000 / ticksPerSecond)
  })
}

const browser = await chromium.launch({
  executablePath: process.env.QUILLMOR_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
})
const home = mkdtempSync(join(tmpdir(), 'quillmor-live-screen-'))
const host = await startHost(home)
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'en-GB' })
  await context.addInitScript(keepBridgeHandlers)
  const page = await context.newPage()
  const cdp = await context.newCDPSession(page)
  await cdp.send('Performance.enable')
  await page.goto(host.url, { waitUntil: 'load' })
  await page.evaluate(() => localStorage.setItem('didadir.devToolbar', '1'))
  await page.reload({ waitUntil: 'load' })
  const first = await page.waitForSelector('[data-testid="app-shell"], [data-testid="use-offline"]')
  if ((await first.getAttribute('data-testid')) === 'use-offline') await first.click()
  await page.waitForSelector('[data-testid="app-shell"]')
  await page.click('[data-testid="nav-live"]')
  await page.waitForSelector('[data-testid="destination-live"] [data-testid="open-schedule"]')
  await page.click('[data-testid="dev-active"]')
  await page.waitForSelector('[data-testid="roast-view"]')
  await page.waitForFunction(() => window.__benchHandlers.has('roast:sample'))

  // Main-thread busy time (every task: script, layout, paint, garbage) over `fn`, per second.
  const busy = async (fn) => {
    const taskTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value
    const before = await taskTime()
    await fn()
    return ((await taskTime()) - before) * 1000 / SECONDS
  }
  const idle = await busy(() => page.waitForTimeout(SECONDS * 1000))
  await page.evaluate(feed, { count: 600, ticksPerSecond: TICKS_PER_SECOND })
  await page.waitForTimeout(1500)
  const short = await busy(() => page.evaluate(feed, { seconds: SECONDS, ticksPerSecond: TICKS_PER_SECOND }))
  await page.evaluate(feed, { count: 7200, ticksPerSecond: TICKS_PER_SECOND })
  await page.waitForTimeout(1500)
  const full = await busy(() => page.evaluate(feed, { seconds: SECONDS, ticksPerSecond: TICKS_PER_SECOND }))
  await context.close()

  const ms = (t) => `${t.toFixed(1)} ms`
  console.log(`roast view in chromium, ${TICKS_PER_SECOND} ticks a second, main-thread time per second (reference: the same page idle)`)
  console.log(`idle: ${ms(idle)} per second`)
  console.log(`600-sample buffer: ${ms(short)} per second, ${(short / idle).toFixed(2)}x reference, ${ms((short - idle) / TICKS_PER_SECOND)} per tick over idle`)
  console.log(`7,200-sample buffer: ${ms(full)} per second, ${(full / idle).toFixed(2)}x reference, ${ms((full - idle) / TICKS_PER_SECOND)} per tick over idle`)
  console.log(`ratio full/short buffer: ${(full / short).toFixed(2)}`)
} finally {
  await browser.close()
  await host.stop()
  rmSync(home, { recursive: true, force: true })
}
