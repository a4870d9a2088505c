// Where a cold start's time goes until the connect screen is shown: each start is traced in
// Chromium (as first_screen_bench.mjs runs it), and the page's main thread is split by kind of work
// (script running, compiling, garbage collection, style, layout with its font look-ups, painting,
// taking in files, the rest), each against the time to the shown screen; beside them, when the last
// of the page's scripts and stylesheets had arrived, and how long the main thread stood idle.
// Also the processor time the start took, by thread. Figures are medians over the runs. Tracing
// slows the page: compare kinds, not the total, with the untraced bench.
// Usage: node bench/web/first_screen_trace.mjs <quillmor binary> [runs] [folder to keep the traces in]
import { writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { REPORT, eachColdStart, median } from './firstScreenPage.mjs'

const binary = process.argv[2]
const runs = Number(process.argv[3] ?? 5)
const keepIn = process.argv[4] ?? null
if (!binary) throw new Error('usage: first_screen_trace.mjs <quillmor binary> [runs] [folder]')

const CATEGORIES = [
  'devtools.timeline',
  'disabled-by-default-devtools.timeline',
  'v8',
  'v8.execute',
  'disabled-by-default-v8.compile',
  'blink',
  'blink.user_timing',
  'loading',
  'toplevel',
  'fonts',
]

// The first kind whose words a trace event's name holds; events are counted by their own time,
// without the events inside them.
const KINDS = [
  ['garbage collection', ['GC', 'Scavenge']],
  ['compiling', ['Compile', 'ParseFunction', 'PreParse', 'ParseProgram', 'compileModule']],
  ['layout (fonts)', ['Font']],
  ['layout', ['Layout', 'layout', 'ShapeText']],
  ['style', ['UpdateLayoutTree', 'Style', 'style', 'RuleSet', 'CSS', 'recalc']],
  ['paint', ['Paint', 'Layerize', 'Commit', 'PrePaint', 'UpdateLifecycle']],
  ['loading files', ['Resource', 'Loader', 'Fetcher', 'mojo', 'Decode', 'SVG']],
  ['script', ['v8.', 'V8.', 'FunctionCall', 'EvaluateScript', 'RunMicrotasks', 'AsyncTask', 'EventDispatch', 'TimerFire', 'FireAnimationFrame', 'callFunction']],
]
const TASKS = new Set(['ThreadControllerImpl::RunTask', 'RunTask'])
const kindOf = (name) => KINDS.find(([, words]) => words.some((word) => name.includes(word)))?.[0] ?? 'other'

// The main thread of the renderer that marked the shown screen: a new browser starts more than one
// renderer, and the busiest is not always the page's.
function rendererMain(events) {
  const shown = events.find((e) => e.name === `${REPORT}:shown`)
  if (!shown) throw new Error('the trace holds no shown screen')
  const names = new Map()
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name)
  const main = [...names].find(([key, name]) => name === 'CrRendererMain' && key.startsWith(`${shown.pid}:`))
  return main ? main[0] : `${shown.pid}:${shown.tid}`
}

/** Milliseconds by kind of main-thread work, idle time, and the last script's or stylesheet's arrival, up to the shown screen. */
function breakdown(events) {
  const main = rendererMain(events)
  const [pid] = main.split(':').map(Number)
  const navigation = Math.min(...events.filter((e) => e.name === 'navigationStart' && e.pid === pid).map((e) => e.ts))
  const shownAt = events.find((e) => e.name === `${REPORT}:shown` && e.pid === pid)?.ts
  if (shownAt === undefined) throw new Error('the trace holds no shown screen')
  const onMain = events
    .filter((e) => `${e.pid}:${e.tid}` === main && e.ph === 'X' && e.ts >= navigation && e.ts < shownAt)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur)
  const own = new Map()
  const open = []
  let busyUntil = navigation
  let idle = 0
  for (const e of onMain) {
    while (open.length && open.at(-1).end <= e.ts) open.pop()
    const parent = open.at(-1)
    if (parent) own.set(parent.name, (own.get(parent.name) ?? 0) - e.dur)
    own.set(e.name, (own.get(e.name) ?? 0) + e.dur)
    open.push({ name: e.name, end: e.ts + e.dur })
    if (!parent && TASKS.has(e.name)) {
      idle += Math.max(0, e.ts - busyUntil)
      busyUntil = Math.max(busyUntil, e.ts + e.dur)
    }
  }
  const byKind = new Map()
  for (const [name, micros] of own) byKind.set(kindOf(name), (byKind.get(kindOf(name)) ?? 0) + micros / 1000)
  const urls = new Map(events.filter((e) => e.name === 'ResourceSendRequest').map((e) => [e.args.data.requestId, e.args.data.url]))
  const isPageFile = (id) => /\.(js|css)$/.test(new URL(urls.get(id) ?? 'about:blank').pathname)
  const arrivals = events.filter((e) => e.name === 'ResourceFinish' && e.ts < shownAt && isPageFile(e.args.data.requestId)).map((e) => e.ts)
  return {
    shown: (shownAt - navigation) / 1000,
    processor: processorTimes(events, { main, pid, from: navigation, to: shownAt }),
    kinds: byKind,
    idle: (idle + Math.max(0, shownAt - busyUntil)) / 1000,
    lastFile: (Math.max(...arrivals) - navigation) / 1000,
  }
}

// Processor time (each event's thread time, outermost events only) from navigation to the shown
// screen: the page's main thread, the page renderer's other threads (compiling and parsing off the
// main thread, the compositor), and the browser's processes. Unlike the wall time, it hardly moves
// with the machine's load, so it compares two builds on a busy machine.
function processorTimes(events, { main, pid, from, to }) {
  const byThread = new Map()
  for (const e of events) {
    if (e.ph !== 'X' || e.tdur === undefined || e.ts < from || e.ts >= to) continue
    const key = `${e.pid}:${e.tid}`
    if (!byThread.has(key)) byThread.set(key, [])
    byThread.get(key).push(e)
  }
  const sums = { main: 0, workers: 0, others: 0 }
  for (const [key, list] of byThread) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur)
    let end = 0
    let sum = 0
    for (const e of list) {
      if (e.ts < end) continue
      sum += e.tdur
      end = e.ts + e.dur
    }
    const into = key === main ? 'main' : key.startsWith(`${pid}:`) ? 'workers' : 'others'
    sums[into] += sum / 1000
  }
  return sums
}

const results = []
await eachColdStart(binary, runs, async ({ browser, page, open, index }) => {
  await browser.startTracing(page, { categories: CATEGORIES })
  await open()
  const trace = await browser.stopTracing()
  if (keepIn) writeFileSync(join(keepIn, `first-screen-${index + 1}.json`), trace)
  results.push(breakdown(JSON.parse(trace.toString()).traceEvents))
})

const shown = median(results.map((r) => r.shown))
const line = (label, ms) => console.log(`${label.padEnd(36)} ${ms.toFixed(1).padStart(6)} ms  ratio to the shown screen: ${(ms / shown).toFixed(3)}`)
console.log(`connect screen shown (traced): ${shown.toFixed(1)} ms after navigation (median of ${runs})`)
line('last script or stylesheet arrived', median(results.map((r) => r.lastFile)))
line('main thread idle', median(results.map((r) => r.idle)))
line("processor: the page's main thread", median(results.map((r) => r.processor.main)))
line("processor: the page's other threads", median(results.map((r) => r.processor.workers)))
line("processor: the browser's other processes", median(results.map((r) => r.processor.others)))
const kinds = [...new Set(results.flatMap((r) => [...r.kinds.keys()]))]
const medians = kinds.map((kind) => [kind, median(results.map((r) => r.kinds.get(kind) ?? 0))]).sort((a, b) => b[1] - a[1])
for (const [kind, ms] of medians) line(`main thread: ${kind}`, ms)
