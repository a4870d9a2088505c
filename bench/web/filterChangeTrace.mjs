// Where a filter change's time goes: the same changes as the timing, under a Chromium trace, with
// the page's main-thread CPU time, up to the frame that shows the filtered list, split into script,
// style, layout, paint and the rest. Thread CPU
// time rather than wall time, and for each needle its cheapest round, so that a loaded machine
// moves the figures less; printed as the mean over the needles.
import { changeAndWaitForFrames, settleOn } from './filterChangeFrames.mjs'

const KIND_OF_EVENT = {
  EventDispatch: 'script',
  FunctionCall: 'script',
  FireAnimationFrame: 'script',
  RunMicrotasks: 'script',
  TimerFire: 'script',
  'v8.callFunction': 'script',
  MinorGC: 'gc',
  MajorGC: 'gc',
  UpdateLayoutTree: 'style',
  'Document::updateStyle': 'style',
  Layout: 'layout',
  'LocalFrameView::performLayout': 'layout',
  PrePaint: 'prepaint',
  Paint: 'paint',
  'LocalFrameView::RunPaintLifecyclePhase': 'paint',
  Layerize: 'layerize',
  'PaintArtifactCompositor::Update': 'layerize',
  Commit: 'commit',
  HitTest: 'hit test',
}
const CATEGORIES = ['blink.user_timing', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink', 'cc', 'toplevel'].join(',')

async function recordChanges(page, { search, count, counts, needles, rounds }) {
  await settleOn(page, { search, count, value: needles.at(-1), expected: counts.at(-1) })
  const cdp = await page.context().newCDPSession(page)
  const events = []
  cdp.on('Tracing.dataCollected', (message) => events.push(...message.value))
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve))
  await cdp.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' })
  for (let i = 0; i < rounds; i++) {
    const n = i % needles.length
    await changeAndWaitForFrames(page, { selector: search, value: needles[n], countSelector: count, expected: counts[n], markPrefix: 'filter-change' })
  }
  await cdp.send('Tracing.end')
  await complete
  await cdp.detach()
  return events
}

/** The renderer main thread's complete events, each with its kind and its CPU time less its children's. */
function mainThreadSelfTimes(events) {
  const mainThreads = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`))
  const byThread = new Map()
  for (const e of events) {
    const thread = `${e.pid}:${e.tid}`
    if (e.ph !== 'X' || !mainThreads.has(thread)) continue
    if (!byThread.has(thread)) byThread.set(thread, [])
    byThread.get(thread).push(e)
  }
  const busiest = [...byThread.values()].sort((a, b) => b.length - a.length)[0] ?? []
  busiest.sort((a, b) => a.ts - b.ts || b.dur - a.dur)
  const cpu = (e) => e.tdur ?? e.dur
  const stack = []
  const childTime = new Map()
  for (const e of busiest) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop()
    const parent = stack.at(-1)
    e.kind = KIND_OF_EVENT[e.name] ?? parent?.kind ?? 'other'
    if (parent) childTime.set(parent, (childTime.get(parent) ?? 0) + cpu(e))
    stack.push(e)
  }
  return busiest.map((e) => ({ ts: e.ts, kind: e.kind, ms: Math.max(0, cpu(e) - (childTime.get(e) ?? 0)) / 1000 }))
}

export async function traceFilterChanges(page, { search, count, counts, needles, rounds, what }) {
  const events = await recordChanges(page, { search, count, counts, needles, rounds })
  const marks = events.filter((e) => e.name === 'filter-change-start' || e.name === 'filter-change-end').sort((a, b) => a.ts - b.ts)
  const spans = []
  for (let i = 0; i + 1 < marks.length; i++) if (marks[i].name === 'filter-change-start' && marks[i + 1].name === 'filter-change-end') spans.push([marks[i].ts, marks[i + 1].ts])
  const perChange = spans.map(() => ({}))
  for (const slice of mainThreadSelfTimes(events)) {
    const change = spans.findIndex(([start, end]) => slice.ts >= start && slice.ts < end)
    if (change >= 0) perChange[change][slice.kind] = (perChange[change][slice.kind] ?? 0) + slice.ms
  }
  const cheapestPerNeedle = (valueOf) => {
    const lows = needles.map((_, n) => Math.min(...perChange.filter((_, c) => c % needles.length === n).map(valueOf)))
    return lows.reduce((a, b) => a + b, 0) / lows.length
  }
  const kinds = [...new Set(perChange.flatMap(Object.keys))]
    .map((kind) => [kind, cheapestPerNeedle((change) => change[kind] ?? 0)])
    .sort((a, b) => b[1] - a[1])
  const total = cheapestPerNeedle((change) => Object.values(change).reduce((a, b) => a + b, 0))
  console.log(`${what}, traced: main-thread CPU per change ${total.toFixed(2)} ms (${spans.length} changes)`)
  console.log(`  ${kinds.map(([kind, ms]) => `${kind} ${ms.toFixed(2)}`).join(', ')}`)
}
