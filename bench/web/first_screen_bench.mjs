// Time from navigation to the connect screen's field in Debian's Chromium against the real core's
// loopback host, beside a reference measured in the same run: the page document's own arrival
// (its response end). Also what went over the wire: transferred against decoded bytes.
// The moment is taken inside the page: a script placed before the page's own watches the document
// for the field, marks when it is laid out visible and again once the frame that first holds it
// has been rendered, and tells the bench through a console message. Waiting from outside (a
// selector polled over the protocol) would add its round trips and its own script's start-up on
// the page's main thread to the figure.
// Usage: node bench/web/first_screen_bench.mjs <quillmor binary> [runs]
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
const runs = Number(process.argv[3] ?? 5)
if (!binary) throw new Error('usage: first_screen_bench.mjs <quillmor binary> [runs]')

async function startHost(home) {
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

const FIELD = '[data-testid="connection-input"] input'
const REPORT = 'quillmor-first-screen'

// Runs in the page before any of its scripts. A mutation callback only looks the field up; its box
// is read once the field exists (as a visibility check would), so the watch adds no layout of its own
// before then. "shown" is taken after the frame's rendering: a message posted from that frame's
// animation callback runs once the frame's style, layout and paint are done.
function watchFirstScreen({ field, report }) {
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
    requestAnimationFrame(() => {
      const channel = new MessageChannel()
      channel.port1.onmessage = () => console.debug(report, JSON.stringify({ laidOut, shown: performance.now() }))
      channel.port2.postMessage(null)
    })
  }
  const observer = new MutationObserver(look)
  observer.observe(document, { childList: true, subtree: true, attributes: true })
}

function firstScreenReport(page) {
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

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}

const browser = await chromium.launch({
  executablePath: process.env.QUILLMOR_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
})
const screen = []
const laidOut = []
const documentEnd = []
let wire = null
try {
  for (let i = 0; i < runs; i++) {
    // A fresh home and browser profile each time: the first start of a new installation.
    const home = mkdtempSync(join(tmpdir(), 'quillmor-first-screen-'))
    const host = await startHost(home)
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } })
    try {
      await context.addInitScript(watchFirstScreen, { field: FIELD, report: REPORT })
      const page = await context.newPage()
      const reported = firstScreenReport(page)
      await page.goto(host.url, { waitUntil: 'commit' })
      const moments = await reported
      const figures = await page.evaluate(() => {
        const navigation = performance.getEntriesByType('navigation')[0]
        const resources = performance.getEntriesByType('resource')
        return {
          documentEnd: navigation.responseEnd,
          transferred: resources.reduce((sum, r) => sum + r.transferSize, navigation.transferSize),
          decoded: resources.reduce((sum, r) => sum + r.decodedBodySize, navigation.decodedBodySize),
        }
      })
      screen.push(moments.shown)
      laidOut.push(moments.laidOut)
      documentEnd.push(figures.documentEnd)
      wire = figures
    } finally {
      await context.close()
      await host.stop()
      rmSync(home, { recursive: true, force: true })
    }
  }
} finally {
  await browser.close()
}
const s = median(screen)
const d = median(documentEnd)
console.log(`connect screen shown: ${s.toFixed(0)} ms after navigation; page document arrived: ${d.toFixed(0)} ms (median of ${runs})`)
console.log(`ratio connect screen/document arrival: ${(s / d).toFixed(2)}`)
console.log(`connect field laid out visible: ${median(laidOut).toFixed(0)} ms after navigation (median of ${runs}), drawn in the frame shown above`)
console.log(`over the wire: ${wire.transferred} bytes for ${wire.decoded} bytes of page files`)
console.log(`ratio transferred/decoded: ${(wire.transferred / wire.decoded).toFixed(3)}`)
