// What the first screen's benches share: the real core's loopback host in a fresh home, and the
// moment the connect screen's field is shown, taken inside the page (see watchFirstScreen).
import { spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const require = createRequire(join(resolve(here, '../../web'), 'package.json'))
const playwright = await import(require.resolve('playwright-core'))
export const chromium = playwright.chromium ?? playwright.default.chromium

export const CHROMIUM_OPTIONS = {
  executablePath: process.env.QUILLMOR_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
}

export async function startHost(binary, home) {
  const child = spawn(binary, ['--headless'], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), NO_COLOR: '1' },
    stdio: ['ignore', 'pipe', 'ignore'],
  })
  let seen = ''
  const url = await new Promise((ok, fail) => {
    child.stdout.on('data', (chunk) => {
      seen += chunk
      const match = /listening on (\S+)/.exec(seen)
      if (match) ok(match[1])
    })
    child.once('exit', (code) => fail(new Error(`the host ended with ${code}`)))
  })
  return { url, stop: () => new Promise((ok) => (child.once('exit', ok), child.kill('SIGTERM'))) }
}

export const FIELD = '[data-testid="connection-input"] input'
export const REPORT = 'quillmor-first-screen'

// Runs in the page before any of its scripts. A mutation callback only looks the field up; its box
// is read once the field exists (as a visibility check would), so the watch adds no layout of its own
// before then. The field counts once it is usable: laid out with a size, visible, neither disabled
// nor read-only, and the topmost element at its centre (no veil or half-drawn layer over it takes
// the click). "shown" is taken after the frame's rendering: a message posted from that frame's
// animation callback runs once the frame's style, layout and paint are done, and behind any task
// queued before it, as a keystroke would be. Both moments are also marked in the page's timeline,
// where a trace finds them.
export function watchFirstScreen({ field, report }) {
  let marked = false
  const usable = (element) => {
    const box = element.getBoundingClientRect()
    if (!(box.width > 0 && box.height > 0) || !element.checkVisibility({ visibilityProperty: true, opacityProperty: true })) return false
    if (element.disabled || element.readOnly) return false
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
    return hit !== null && (hit === element || element.closest('.v-input')?.contains(hit) === true)
  }
  const look = () => {
    if (marked) return
    const element = document.querySelector(field)
    if (!element) return
    if (!usable(element)) return void requestAnimationFrame(look)
    marked = true
    observer.disconnect()
    const laidOut = performance.now()
    performance.mark(`${report}:laid-out`)
    requestAnimationFrame(() => {
      const channel = new MessageChannel()
      channel.port1.onmessage = () => {
        performance.mark(`${report}:shown`)
        console.debug(report, JSON.stringify({ laidOut, shown: performance.now() }))
      }
      channel.port2.postMessage(null)
    })
  }
  const observer = new MutationObserver(look)
  observer.observe(document, { childList: true, subtree: true, attributes: true })
}

export function firstScreenReport(page) {
  return new Promise((ok) => {
    const onMessage = (message) => {
      const text = message.text()
      if (!text.startsWith(REPORT)) return
      page.off('console', onMessage)
      ok(JSON.parse(text.slice(REPORT.length)))
    }
    page.on('console', onMessage)
  })
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}

// The page's language is set, not left to the machine: the browser's own default differs between
// set-ups, and a page in another language loads another catalogue.
export const LOCALE = process.env.QUILLMOR_BENCH_LOCALE || 'en-GB'

// The processor time (clock ticks) used so far by every process this bench started, the browser's
// with their children: read from /proc, where each process names its parent.
function descendantsTicks() {
  const parents = new Map()
  const ticks = new Map()
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    let stat
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8')
    } catch {
      continue // ended meanwhile
    }
    // The command's name is in brackets and may hold spaces; the fields after it are fixed.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
    parents.set(Number(name), Number(fields[1]))
    ticks.set(Number(name), Number(fields[11]) + Number(fields[12]))
  }
  const ours = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === process.pid) return true
    return false
  }
  let sum = 0
  for (const [pid, used] of ticks) if (pid !== process.pid && ours(pid)) sum += used
  return sum
}

const QUIET_WINDOW_MS = 250
const QUIET_AT_MOST_TICKS = 2 // of 1/100 s each: 20 ms of processor time in the window, all processes together
const QUIET_WAIT_AT_MOST_MS = 15000

// A browser just started goes on starting after it answers: its own pages and services (in a new
// headless browser, a renderer of its own that took more processor time than the first screen
// itself). Navigating meanwhile would time the browser's start-up with the page's, in a measure
// that on two cores doubled and on many barely changed. The start waits until the browser and the
// host have used next to no processor time over a short window (or a bound has passed).
export async function untilBrowserQuiet() {
  const until = Date.now() + QUIET_WAIT_AT_MOST_MS
  let before = descendantsTicks()
  while (Date.now() < until) {
    await new Promise((resolve) => setTimeout(resolve, QUIET_WINDOW_MS))
    const now = descendantsTicks()
    if (now - before <= QUIET_AT_MOST_TICKS) return true
    before = now
  }
  return false
}

/**
 * Runs `runs` cold starts, each the first start of a new installation in a browser started anew: a
 * fresh home and host, and a new browser process with a profile of its own (a new temporary profile
 * folder, so no HTTP or code cache, no storage and no warm font, network or GPU service is carried
 * from one start to the next), the first screen watched from inside the page. A browser kept across
 * starts made every start after the first a warm one, and how warm depended on the machine.
 * `measure({ browser, page, open, index })` takes each one; `open()` navigates to the page and
 * gives the moments watchFirstScreen reported.
 */
export async function eachColdStart(binary, runs, measure) {
  for (let index = 0; index < runs; index++) {
    const home = mkdtempSync(join(tmpdir(), 'quillmor-first-screen-'))
    const host = await startHost(binary, home)
    const browser = await chromium.launch(CHROMIUM_OPTIONS)
    try {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: LOCALE })
      await context.addInitScript(watchFirstScreen, { field: FIELD, report: REPORT })
      const page = await context.newPage()
      if (!(await untilBrowserQuiet())) console.log('(the browser never went quiet before this start)')
      const reported = firstScreenReport(page)
      const open = async () => {
        await page.goto(host.url, { waitUntil: 'commit' })
        return reported
      }
      await measure({ browser, page, open, index })
    } finally {
      await browser.close()
      await host.stop()
      rmSync(home, { recursive: true, force: true })
    }
  }
}
