// The charting library's code runs slowly the first time it draws a stored curve: the engine
// compiles and tunes it on that first drawing, a good part of what the first detail opened on a
// page takes over the next ones. Once a list whose rows open such a curve is on view, one curve
// made up here is drawn at idle on a chart of its own, sized but never placed in the page, and
// the chart is disposed: the first detail then draws with code already made ready.
import { init } from 'echarts/core'
import { buildRoastChartOptions } from './buildRoastChartOptions.js'
import { curveFromSamples, eventMarks } from './referenceCurve.js'
import { registerChartModules } from './registerChartModules.js'

const ROAST_SECONDS = 600
const WIDTH = 1200
const HEIGHT = 440
const IDLE_WAIT_MS = 2000

function madeUpRoast() {
  const samples = []
  for (let t = 0; t <= ROAST_SECONDS; t += 0.5) {
    const bt = t < 90 ? 200 - 110 * (1 - Math.exp(-t / 25)) : 90 + 120 * (1 - Math.exp(-(t - 90) / 300))
    samples.push({ t, bt, et: 180 + 50 * (1 - Math.exp(-t / 150)), gas: 70 - Math.floor(t / 60) * 3, fan: 30 + Math.floor(t / 90) * 4, drum: 60 })
  }
  const events = [
    { type: 'charge', time_seconds: 0 },
    { type: 'firstCrackStart', time_seconds: ROAST_SECONDS * 0.78 },
    { type: 'drop', time_seconds: ROAST_SECONDS },
  ]
  return { curve: curveFromSamples(samples), events }
}

function drawOnce() {
  registerChartModules()
  const { curve, events } = madeUpRoast()
  const colors = { charge: '#888888', dryEnd: '#888888', firstCrack: '#888888', drop: '#888888' }
  const { markers, dots } = eventMarks(curve, events, (type) => type, colors)
  const root = document.createElement('div')
  const chart = init(root, null, { renderer: 'canvas', width: WIDTH, height: HEIGHT })
  try {
    chart.setOption(
      buildRoastChartOptions({ curve, xMax: ROAST_SECONDS, markers, extras: { dots }, isDark: false, smoothing: { live: false } }),
      { notMerge: true },
    )
  } finally {
    chart.dispose()
  }
}

let warming = null

/** Draws the made-up curve once per page, when the page is next idle. */
export function warmCurveChart() {
  warming ??= new Promise((resolve) => {
    const run = () => {
      try {
        drawOnce()
      } catch (failure) {
        console.warn('[warmCurveChart] the chart could not be made ready', failure)
      }
      resolve()
    }
    if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: IDLE_WAIT_MS })
    else setTimeout(run, 0)
  })
  return warming
}
