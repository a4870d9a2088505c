// Chromium figures for the live intake: "roast:tick" events at 20 a second into a short and into a
// full live buffer (7,200 samples); one chart refresh from the whole of that buffer, as a whole new
// option and as the live view does it (its axis length, the curve written into reused arrays, only
// the series data handed to the chart, the points written over those of the last refresh); and the
// charge and stage detectors' cost per tick on a short and on a full buffer. Each against the chart
// update of the roast chart bench measured in this run.
import { init } from 'echarts/core'
import { registerChartModules } from '../../web/src/chart/registerChartModules.js'
import { HARDWARE_EVENT_HANDLERS } from '../../web/src/modules/hardware/hardwareState.js'
import { buildRoastChartOptions, roastChartDataUpdate } from '../../web/src/chart/buildRoastChartOptions.js'
import { PointBuffers } from '../../web/src/chart/pointBuffers.js'
import { CHART_END_SECONDS, overlayCurve } from '../../web/src/modules/live/roastViewData.js'
import { buildLiveCurve, fillLiveCurve } from '../../web/src/modules/live/liveCurve.js'
import { detectCharge } from '../../web/src/modules/roasting/chargeDetection.js'
import { STAGE_ORDER, stageSeen, stageThresholds } from '../../web/src/modules/roasting/stageDetection.js'
import { LIVE_SAMPLE_CAPACITY, clearLiveSamples, liveSampleState } from '../../web/src/modules/live/liveSamples.js'
import { PALETTE, SAMPLES, SMOOTHING, buildLiveOption, makeCurve, timeMs } from './roastChartWorkload.js'

const TICKS_PER_SECOND = 20
const onTick = new Map(HARDWARE_EVENT_HANDLERS).get('roast:tick')

let elapsed = 0
function nextTick() {
  elapsed += 1 / TICKS_PER_SECOND
  const t = elapsed
  return {
    timestampMs: 1_700_000_000_000 + Math.round(t * 1000),
    elapsedSeconds: t,
    btC: 200 - 100 * Math.exp(-t / 60) + 0.02 * t,
    etC: 230 + 10 * Math.sin(t / 300),
    rorCPerMin: 8,
    gasPct: 40,
    fanPct: 30,
    drumRpm: 60,
    inletC: null,
    stackC: null,
    drumC: null,
    airC: null,
    quality: 'ok',
  }
}

window.runLiveIntakeBench = () => {
  registerChartModules()
  const { samples } = liveSampleState()
  // Ten seconds of ticks appended to a buffer of `size` samples, refilled to that size before each
  // run without being timed; on a full buffer each tick also cuts the oldest sample. A run lasts
  // about as long as the timer's resolution, so the figure is the mean of many runs (the rounding
  // of each run evens out), per second of ticks.
  const tenSeconds = (size) => {
    const times = []
    for (let run = 0; run < 400; run++) {
      if (samples.value.length !== size) clearLiveSamples()
      while (samples.value.length < size) onTick(nextTick())
      const start = performance.now()
      for (let i = 0; i < 10 * TICKS_PER_SECOND; i++) onTick(nextTick())
      times.push(performance.now() - start)
    }
    times.sort((x, y) => x - y)
    const mean = times.reduce((sum, t) => sum + t, 0) / times.length
    return { median: mean / 10, p95: times[Math.floor(times.length * 0.95)] / 10 }
  }
  const secondShort = tenSeconds(600)
  const second = tenSeconds(LIVE_SAMPLE_CAPACITY)
  const host = document.createElement('div')
  host.style.cssText = 'width:1280px;height:720px'
  document.body.appendChild(host)
  const chart = init(host, null, { renderer: 'canvas' })
  const draw = (curve) => {
    chart.setOption(buildLiveOption(curve))
    chart.getZr().flush()
  }
  const reference = makeCurve()
  const update = timeMs(() => draw(reference), { runs: 40, warmup: 10 })
  const refresh = timeMs(() => draw(buildLiveCurve(samples.value, 0)), { runs: 40, warmup: 10 })
  // The live view: one whole option on its own axis when the chart is set up, then on each refresh
  // the curve from the buffer with the target overlay, and only the data handed to the chart.
  const reused = { timex: [], bt: [], et: [], ror: [], target: [], gas: [], fan: [], drum: [] }
  const frame = { xMax: CHART_END_SECONDS, markers: [], isDark: true, tempUnit: 'celsius', lanes: { gas: true, fan: true, drum: true }, palette: PALETTE, smoothing: SMOOTHING }
  const targetProfile = [{ t: 0, bt: 200 }, { t: 90, bt: 150 }, { t: 600, bt: 215 }]
  const liveRefresh = (list) => {
    const liveCurve = () =>
      overlayCurve(fillLiveCurve(list, 0, reused), { manualKeys: [], setpoints: [], manual: {}, points: targetProfile })
    chart.setOption(buildRoastChartOptions({ ...frame, curve: liveCurve() }), { notMerge: true })
    const buffers = new PointBuffers()
    return timeMs(
      () => {
        chart.setOption(roastChartDataUpdate({ ...frame, curve: liveCurve(), buffers }))
        chart.getZr().flush()
      },
      { runs: 40, warmup: 10 },
    )
  }
  const dataRefresh = liveRefresh(samples.value)
  // The same buffer filled at one sample a second: two hours of feed before a charge, most of it
  // past the end of the live view's axis.
  const hourly = makeCurve(LIVE_SAMPLE_CAPACITY)
  const twoHours = hourly.timex.map((t, i) => ({ elapsedSeconds: t, btC: hourly.bt[i], etC: hourly.et[i], rorCPerMin: 8, gasPct: 40, fanPct: 30, drumRpm: 60 }))
  const slowRefresh = liveRefresh(twoHours)
  chart.dispose()

  // Every detector test a tick can run, on the buffer's newest 600 samples and on all 7,200.
  const thresholds = stageThresholds(() => null)
  const full = samples.value
  const short = full.slice(-600)
  const detectAll = (list) => () => {
    for (let i = 0; i < 200; i++) {
      detectCharge(list, 25)
      for (const stage of STAGE_ORDER) stageSeen(stage, list, thresholds)
    }
  }
  const detectShort = timeMs(detectAll(short), { runs: 30, warmup: 10 })
  const detectFull = timeMs(detectAll(full), { runs: 30, warmup: 10 })

  const ms = (t) => `${t.toFixed(3)} ms`
  const us = (t) => `${(t * 1000).toFixed(2)} µs`
  const perTick = second.median / TICKS_PER_SECOND
  const perTickShort = secondShort.median / TICKS_PER_SECOND
  return [
    `live intake in chromium, buffer of ${samples.value.length} (reference chart ${SAMPLES} samples)`,
    `reference chart update (option + setOption + draw): ${ms(update.median)}`,
    `roast:tick intake: ${us(perTick)} per tick, ${(perTick / update.median).toExponential(2)}x reference; ` +
      `${ms(second.median)} per second at ${TICKS_PER_SECOND}/s (mean; p95 ${ms(second.p95)}); ` +
      `on 600 samples ${us(perTickShort)} per tick, full/short ${(perTick / perTickShort).toFixed(2)}x`,
    `chart refresh from the buffer (curve + option + draw): ${ms(refresh.median)}, ` +
      `${(refresh.median / update.median).toFixed(2)}x reference, ${((refresh.median / 16) * 100).toFixed(0)}% of a 16 ms frame (p95 ${ms(refresh.p95)})`,
    `live view refresh (its axis, curve into reused arrays + series data only + draw): ${ms(dataRefresh.median)}, ` +
      `${(dataRefresh.median / update.median).toFixed(2)}x reference, ${(dataRefresh.median / refresh.median).toFixed(2)}x the whole-option refresh, ` +
      `${((dataRefresh.median / 16) * 100).toFixed(0)}% of a 16 ms frame (p95 ${ms(dataRefresh.p95)})`,
    `live view refresh, two hours at 1 a second before a charge: ${ms(slowRefresh.median)}, ` +
      `${(slowRefresh.median / update.median).toFixed(2)}x reference, ${((slowRefresh.median / 16) * 100).toFixed(0)}% of a 16 ms frame (p95 ${ms(slowRefresh.p95)})`,
    `detectors per tick (charge + four stages): ${ms(detectFull.median / 200)} on ${full.length} samples, ` +
      `${ms(detectShort.median / 200)} on ${short.length}; full/short ${(detectFull.median / detectShort.median).toFixed(2)}x, ` +
      `${(detectFull.median / 200 / update.median).toFixed(5)}x reference`,
  ].join('\n')
}
