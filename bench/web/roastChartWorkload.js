// The live chart's work on one refresh at the live buffer's limit: 7,200 samples (two hours at one
// a second). Shared by the Node run and the Chromium run so both time the same thing.
import { computeChartRor } from '../../web/src/chart/rateOfRise.js'
import { buildRoastChartOptions } from '../../web/src/chart/buildRoastChartOptions.js'

export const SAMPLES = 7200

export function makeCurve(n = SAMPLES) {
  const timex = new Array(n)
  const bt = new Array(n)
  const et = new Array(n)
  const target = new Array(n)
  const gas = new Array(n)
  const fan = new Array(n)
  const drum = new Array(n)
  for (let i = 0; i < n; i++) {
    const t = i
    timex[i] = t
    // A plausible roast shape with probe noise, so the median and the fit see real values.
    bt[i] = 200 - 100 * Math.exp(-t / 60) + 0.02 * t + Math.sin(i * 1.7) * 0.4
    et[i] = 230 + 10 * Math.sin(t / 300) + Math.cos(i * 2.3) * 0.5
    target[i] = 200 - 100 * Math.exp(-t / 60) + 0.02 * t
    gas[i] = 40 + (i % 600 < 300 ? 20 : 0)
    fan[i] = 30 + Math.floor(i / 900) * 5
    drum[i] = 60
  }
  return { timex, bt, et, target, gas, fan, drum }
}

export const SMOOTHING = { deltaSpanSeconds: 15, smoothWindow: 7, optimalPostRoast: true, smoothCurves: true, live: true }
export const PALETTE = { bt: '#ff7a45', et: '#5eead4', ror: '#b48cf2', target: '#8a8a8a', gas: '#ffd166', fan: '#5eead4', drum: '#a0a4af' }

export function buildLiveOption(curve) {
  return buildRoastChartOptions({
    curve,
    xMax: curve.timex.length,
    markers: [
      { at: 0, label: 'CHARGE' },
      { at: 300, label: 'DRY END' },
      { at: 540, label: 'FC' },
    ],
    isDark: true,
    tempUnit: 'celsius',
    lanes: { gas: true, fan: true, drum: true },
    palette: PALETTE,
    smoothing: SMOOTHING,
  })
}

export function rorOnly(curve) {
  return computeChartRor(curve.timex, curve.bt, SMOOTHING)
}

// The floor any refresh pays: turning the seven arrays into the [time, value] pairs the chart takes.
export function referencePairs(curve) {
  const keys = ['bt', 'et', 'target', 'gas', 'fan', 'drum', 'bt']
  const out = []
  for (const key of keys) {
    const values = curve[key]
    const pairs = new Array(values.length)
    for (let i = 0; i < values.length; i++) pairs[i] = [curve.timex[i], values[i]]
    out.push(pairs)
  }
  return out
}

/**
 * Milliseconds of `runs` calls of fn after `warmup` calls: the median and the 95th percentile (the
 * live chart refreshes about once a second for hours, so the warm figures are the ones that count;
 * the percentile shows the garbage-collection pauses).
 */
export function timeMs(fn, { runs = 60, warmup = 20, now = () => performance.now() } = {}) {
  for (let i = 0; i < warmup; i++) fn()
  const times = []
  for (let i = 0; i < runs; i++) {
    const start = now()
    fn()
    times.push(now() - start)
  }
  times.sort((a, b) => a - b)
  return { median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)] }
}

export function report(label, r) {
  const fmt = (ms) => `${ms.toFixed(2)} ms`
  const ratio = (t) => `${(t.median / r.reference.median).toFixed(2)}x reference`
  const frame = (t) => `${((t.median / 16) * 100).toFixed(0)}% of a 16 ms frame (p95 ${fmt(t.p95)})`
  const lines = [
    `${label}, ${SAMPLES} samples`,
    `reference (pairs for 7 series): ${fmt(r.reference.median)}`,
    `computeChartRor: ${fmt(r.ror.median)}, ${ratio(r.ror)}`,
    `buildRoastChartOptions: ${fmt(r.option.median)}, ${ratio(r.option)}, ${frame(r.option)}`,
  ]
  if (r.update) lines.push(`live update (option + setOption + draw): ${fmt(r.update.median)}, ${ratio(r.update)}, ${frame(r.update)}`)
  return lines.join('\n')
}
