// What the first screen's benches share: the real core's loopback host in a fresh home, and the
// moment the connect screen's field is shown, taken inside the page (see watchFirstScreen).
import { spawn } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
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
// before then. "shown" is taken after the frame's rendering: a message posted from that frame's
// animation callback runs once the frame's style, layout and paint are done. Both moments are also
// marked in the page's timeline, where a trace finds them.
export function watchFirstScreen({ field, report }) {
  let marked = false
  const visible = (element) => {
    const box = element.getBoundingClientRect()
    return box.width > 0 && box.height > 0 && element.checkVisibility({ visibilityProperty: true })
  }
  const look = () => {
    if (marked) return
    const element = document.querySelector(field)
    if (!element) return
    if (!visible(element)) return void requestAnimationFrame(look)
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

/**
 * Runs `runs` cold starts, each the first start of a new installation: a fresh home, host and browser
 * profile, the first screen watched from inside the page. `measure({ browser, page, open, index })`
 * takes each one; `open()` navigates to the page and gives the moments watchFirstScreen reported.
 */
export async function eachColdStart(binary, runs, measure) {
  const browser = await chromium.launch(CHROMIUM_OPTIONS)
  try {
    for (let index = 0; index < runs; index++) {
      const home = mkdtempSync(join(tmpdir(), 'quillmor-first-screen-'))
      const host = await startHost(binary, home)
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } })
      try {
        await context.addInitScript(watchFirstScreen, { field: FIELD, report: REPORT })
        const page = await context.newPage()
        const reported = firstScreenReport(page)
        const open = async () => {
          await page.goto(host.url, { waitUntil: 'commit' })
          return reported
        }
        await measure({ browser, page, open, index })
      } finally {
        await context.close()
        await host.stop()
        rmSync(home, { recursive: true, force: true })
      }
    }
  } finally {
    await browser.close()
  }
}
