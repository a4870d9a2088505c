// Turns a roast curve and the chart settings into one option object for the charting library.
// A pure function: the same input always gives the same option, and nothing outside is touched.
import { FRESH_POINTS } from './pointBuffers.js'
import { eventChip, eventLabelLayout, labelSide } from './eventLabelLayout.js'
import { computeChartRor, smoothCurve } from './rateOfRise.js'
import { backedBy, readableOn } from './readableText.js'
import { DARK_THEME, LIGHT_THEME, THEMES } from '../modules/theme/themes.js'
import { roastTimeText } from '../modules/roastTime.js'

const LANES = [
  { key: 'gas', name: 'Gas', max: 100, areaOpacity: 0.18 },
  { key: 'fan', name: 'Fan', max: 100, areaOpacity: 0.15 },
  { key: 'drum', name: 'Drum', max: 120, areaOpacity: 0.12 },
]

const DEFAULT_TARGET_COLOR = '#8a8a8a'
const LEFT = 56
const RIGHT = 70

export const THEME_CHART_COLORS = Object.freeze({
  dark: Object.freeze({
    axis: 'rgba(255,255,255,0.22)',
    split: 'rgba(255,255,255,0.05)',
    target: 'rgba(255,255,255,0.18)',
    marker: 'rgba(255,255,255,0.42)',
    markerChip: '#9e9e9e',
    pointer: 'rgba(255,255,255,0.32)',
    pointerLabel: '#3a3a3a',
    laneBackground: 'rgba(255,255,255,0.02)',
    axisName: 'rgba(255,255,255,0.55)',
    tooltipBackground: 'rgba(20,20,20,0.92)',
    tooltipBorder: 'rgba(255,255,255,0.12)',
    tooltipText: '#eee',
    dotLabelBackground: 'rgba(0,0,0,0.55)',
    analysisTextBackground: 'rgba(0,0,0,0.55)',
    // What the chart is drawn on: the page's background and its cards' surface.
    surfaces: Object.freeze([THEMES[DARK_THEME].colors.background, THEMES[DARK_THEME].colors.surface]),
  }),
  light: Object.freeze({
    axis: 'rgba(0,0,0,0.5)',
    split: 'rgba(0,0,0,0.06)',
    target: 'rgba(0,0,0,0.22)',
    marker: 'rgba(0,0,0,0.55)',
    markerChip: '#616161',
    pointer: 'rgba(0,0,0,0.38)',
    pointerLabel: '#2b2b2b',
    laneBackground: 'rgba(0,0,0,0.015)',
    axisName: 'rgba(0,0,0,0.55)',
    tooltipBackground: 'rgba(255,255,255,0.96)',
    tooltipBorder: 'rgba(0,0,0,0.08)',
    tooltipText: '#222',
    dotLabelBackground: 'rgba(255,255,255,0.82)',
    analysisTextBackground: 'rgba(255,255,255,0.85)',
    surfaces: Object.freeze([THEMES[LIGHT_THEME].colors.background, THEMES[LIGHT_THEME].colors.surface]),
  }),
})

/** A time on the chart as every roast time reads (59.6 s reads "0:59"). */
export function formatChartTime(seconds) {
  return roastTimeText(Number(seconds) || 0)
}

/** Plot rectangles: one plot with pixel margins, or the main plot and one 11% band per lane. */
export function chartLayout(visibleLaneCount) {
  if (visibleLaneCount === 0) return [{ left: LEFT, right: RIGHT, top: 36, bottom: 28 }]
  const mainHeight = 92 - 13 * visibleLaneCount
  const grids = [{ left: LEFT, right: RIGHT, top: '5%', height: `${mainHeight}%` }]
  for (let i = 0; i < visibleLaneCount; i++) {
    grids.push({ left: LEFT, right: RIGHT, top: `${5 + mainHeight + 2 + 13 * i}%`, height: '11%' })
  }
  return grids
}

/**
 * The points of one curve as a flat typed array (time, value, time, value ...). The charting
 * library copies a typed array in one go where it would deep-clone an array of pairs point by
 * point, which at a full live buffer is most of a refresh. A missing or non-finite value becomes
 * NaN, which the chart draws as a gap. `take(length)` gives the array to write into.
 */
export function curvePoints(timex, values, convert = (v) => v, take = (length) => new Float64Array(length), [from, to] = [0, Infinity]) {
  const end = Math.min(timex?.length ?? 0, values?.length ?? 0, to)
  const start = Math.min(from, end)
  const out = take(2 * (end - start))
  // The values come as plain arrays (the curve's own) or as typed arrays (the rate of rise and the
  // smoothed curves, computed into kept storage), each read in a loop of its own: read at one place,
  // both kinds left the script engine a generic read that made a heap number of every value read,
  // about half a megabyte of garbage on every live refresh late in a roast.
  if (ArrayBuffer.isView(values)) writeTypedPoints(out, timex, values, convert, start, end)
  else writeListPoints(out, timex, values, convert, start, end)
  return out
}

/** A typed array holds numbers only: a NaN stays a NaN, a gap. */
function writeTypedPoints(out, timex, values, convert, start, end) {
  for (let i = start, o = 0; i < end; i++, o += 2) {
    out[o] = timex[i]
    out[o + 1] = convert(values[i])
  }
}

function writeListPoints(out, timex, values, convert, start, end) {
  for (let i = start, o = 0; i < end; i++, o += 2) {
    const v = values[i]
    out[o] = timex[i]
    out[o + 1] = typeof v === 'number' ? convert(v) : NaN
  }
}

/**
 * Points of a stepped lane: a value is held until the next point, so a run of equal values draws
 * the same as its first point alone. Keeping only the points where the value changes (and the
 * last one, so the step reaches the end of the curve) draws the identical line from far fewer
 * points: gas, fan and drum settings change a few dozen times in a roast, not every second.
 */
export function stepPoints(timex, values, take = (length) => new Float64Array(length), [from, to] = [0, Infinity]) {
  const n = Math.min(timex?.length ?? 0, values?.length ?? 0, to)
  const start = Math.min(from, n)
  const out = take(2 * (n - start))
  let kept = 0
  for (let i = start; i < n; i++) {
    const v = typeof values[i] === 'number' ? values[i] : NaN
    const previous = i > start ? (typeof values[i - 1] === 'number' ? values[i - 1] : NaN) : undefined
    const changed = i === start || !(v === previous || (Number.isNaN(v) && Number.isNaN(previous)))
    if (changed || i === n - 1) {
      out[kept++] = timex[i]
      out[kept++] = v
    }
  }
  return out.subarray(0, kept)
}

/**
 * The index range [from, to) of the points an axis from 0 to `xMax` shows: the points within it and
 * the nearest one beyond each end, so the line still runs to the edge. Points further out are
 * clipped away by the chart anyway, but it would copy, sample and lay out every one of them on
 * each refresh: the whole live buffer before a charge, hours of feed time past the axis end.
 * Without a positive xMax, the whole curve.
 */
export function visibleRange(timex, xMax) {
  const n = timex?.length ?? 0
  if (!(typeof xMax === 'number' && xMax > 0 && Number.isFinite(xMax))) return [0, n]
  let first = 0
  while (first < n && !(timex[first] >= 0)) first++
  let last = n - 1
  while (last >= first && !(timex[last] <= xMax)) last--
  return [Math.max(0, first - 1), Math.min(n, Math.max(last, first - 1) + 2)]
}

// How the flat point arrays are read: time on the time axis, value on the value axis.
const POINT_LAYOUT = { dimensions: ['time', 'value'], encode: { x: 0, y: 1 } }

const num = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)
}

function pointerLabel(theme, formatter) {
  return {
    show: true,
    color: '#fff',
    fontSize: 10,
    fontWeight: 600,
    backgroundColor: theme.pointerLabel,
    padding: [3, 6],
    borderRadius: 3,
    formatter,
  }
}

// The colour words take on the chart: `color` itself where it reads on the chart's surfaces (or on
// the label's own box, `box`), else its nearest shade that does. Lines keep `color`.
function words(theme, color, box = null) {
  return readableOn(color, box ? backedBy(box, theme.surfaces) : theme.surfaces)
}

function timeAxis(gridIndex, isBottom, xMax, theme) {
  return {
    type: 'value',
    gridIndex,
    min: 0,
    max: xMax,
    interval: 60,
    minInterval: 60,
    axisLine: { show: true, lineStyle: { color: theme.axis } },
    axisTick: { show: false },
    axisLabel: {
      show: isBottom,
      color: words(theme, theme.axis),
      fontSize: 11,
      formatter: (value) => (value % 60 === 0 ? formatChartTime(value) : ''),
    },
    splitLine: { show: true, lineStyle: { color: theme.split, type: 'solid' } },
    axisPointer: {
      show: true,
      lineStyle: { type: 'dashed', width: 1, color: theme.pointer },
      label: pointerLabel(theme, ({ value }) => formatChartTime(value)),
    },
  }
}

/** The series the tooltip lists, with the unit after each value: the other series' points are not shown. */
export const TOOLTIP_SERIES_UNITS = Object.freeze({ 's-et': '°', 's-bt': '°', 's-ror': '' })

function tooltipFormatter(seriesColors) {
  const shown = TOOLTIP_SERIES_UNITS
  return (params) => {
    const list = Array.isArray(params) ? params : [params]
    if (list.length === 0) return ''
    const first = list[0]
    const time = first.axisValue ?? (Array.isArray(first.value) ? first.value[0] : 0)
    let html = `<div style="font-weight:600">${formatChartTime(time)}</div>`
    for (const p of list) {
      if (!Object.prototype.hasOwnProperty.call(shown, p.seriesId)) continue
      const value = Array.isArray(p.value) ? p.value[1] : p.value
      if (typeof value !== 'number' || !Number.isFinite(value)) continue
      const color = seriesColors[p.seriesId]
      html +=
        `<div><span style="display:inline-block;width:8px;height:8px;border-radius:50%;background:${color};margin-right:6px"></span>` +
        `${escapeHtml(p.seriesName)} <b style="font-variant-numeric:tabular-nums">${Math.round(value)}${shown[p.seriesId]}</b></div>`
    }
    return html
  }
}

const identity = (v) => v

/** The id of the series that draws the events: the markers' lines, the event dots and their names. */
export const EVENT_SERIES_ID = 's-markers'

/**
 * The events: a line per marker across the main plot, a dot per event dot on the curve, and the
 * names of both as chips (see eventLabelLayout.js) laid out where none covers another or the axis
 * figures. The markers' names hang from the top of the plot, at the axis' top value.
 */
function eventSeries(markers, dots, { xMax, top, theme, temp }) {
  const labels = []
  const data = []
  for (const marker of markers ?? []) {
    const text = String(marker.label ?? '')
    labels.push({ kind: 'marker', side: labelSide(marker.at, xMax) })
    data.push({
      value: [marker.at, top],
      symbolSize: 1,
      itemStyle: { color: 'transparent', borderWidth: 0 },
      label: { show: true, fontSize: 10, fontWeight: 600, ...eventChip(marker.color, theme.markerChip), formatter: () => text },
    })
  }
  for (const dot of dots) {
    const text = String(dot.label ?? '')
    labels.push({ kind: 'dot', side: labelSide(dot.x, xMax) })
    data.push({
      value: [dot.x, temp(dot.y)],
      symbolSize: 9,
      itemStyle: { color: dot.color, borderColor: '#fff', borderWidth: 1.5 },
      label: { show: true, fontSize: 10, fontWeight: 700, ...eventChip(dot.color, theme.markerChip), formatter: () => text },
    })
  }
  return {
    id: EVENT_SERIES_ID,
    type: 'scatter',
    xAxisIndex: 0,
    yAxisIndex: 0,
    silent: true,
    clip: false,
    z: 6,
    data,
    labelLayout: eventLabelLayout(labels),
    markLine: {
      symbol: ['none', 'none'],
      silent: true,
      animation: false,
      // Over the lanes (z 5, as the lines would be by default), under which nothing of an event lies.
      z: 6,
      data: (markers ?? []).map((marker) => {
        const color = marker.color || theme.marker
        return {
          xAxis: marker.at,
          label: { show: false },
          lineStyle: marker.predicted
            ? { color, width: 1, type: [3, 3], opacity: 0.6 }
            : { color, width: 1, type: 'solid', opacity: 0.5 },
        }
      }),
    },
  }
}

/**
 * The data of the curve series (target, ET, BT, RoR and the visible lanes) by series id, and the
 * BT end label. Both the whole option and the live chart's data-only refresh take it from here,
 * so a refresh draws exactly what a whole new option would.
 * input: { curve, xMax, tempUnit, lanes, smoothing, buffers, thin, rateOfRise, smoothCurve };
 * `buffers` (a PointBuffers) lets a chart that refreshes often write the points into the arrays of
 * its last refresh; `thin(id, points)`, when given, returns the points the chart would draw of a
 * series it samples (see curveThinning.js); `rateOfRise`, when given, stands in for
 * computeChartRor (see liveRateOfRise.js), and `smoothCurve(id, values, live, optimalPostRoast)`
 * for smoothCurve of the curve `id` ('bt' or 'et', see liveSmoothing.js). The rate of rise and the
 * smoothing see the whole curve; the series hold only what the axis shows.
 */
export function roastChartSeriesData(input) {
  const { curve = {}, tempUnit = 'celsius' } = input
  const lanes = input.lanes ?? { gas: true, fan: true, drum: true }
  const smoothing = input.smoothing ?? {}
  const buffers = input.buffers ?? FRESH_POINTS
  const into = (id) => (length) => buffers.take(id, length)
  const thin = input.thin ?? ((_id, points) => points)
  const fahrenheit = tempUnit === 'fahrenheit'
  const temp = fahrenheit ? (c) => c * 1.8 + 32 : identity
  const rate = fahrenheit ? (d) => d * 1.8 : identity

  const timex = curve.timex ?? []
  const bt = curve.bt ?? []
  const et = curve.et ?? []

  // The RoR always comes from the unsmoothed BT.
  const live = smoothing.live ?? true
  const optimalPostRoast = smoothing.optimalPostRoast ?? false
  const rateOfRise = input.rateOfRise ?? computeChartRor
  const ror = rateOfRise(timex, bt, {
    deltaSpanSeconds: smoothing.deltaSpanSeconds ?? 15,
    smoothWindow: smoothing.smoothWindow ?? 1,
    live,
    optimalPostRoast,
  })
  const smoothOn = smoothing.smoothCurves ?? false
  const smooth = input.smoothCurve ?? ((_id, values, ...rest) => smoothCurve(values, ...rest))
  const shownBt = smoothOn ? smooth('bt', bt, live, optimalPostRoast) : bt
  const shownEt = smoothOn ? smooth('et', et, live, optimalPostRoast) : et

  const shown = visibleRange(timex, input.xMax)
  const btCount = Math.min(timex.length, shownBt.length)
  const lastBt = btCount > 0 ? (typeof shownBt[btCount - 1] === 'number' ? temp(shownBt[btCount - 1]) : NaN) : null
  const data = {
    's-target': thin('s-target', curvePoints(timex, curve.target ?? [], temp, into('s-target'), shown)),
    's-et': thin('s-et', curvePoints(timex, shownEt, temp, into('s-et'), shown)),
    's-bt': thin('s-bt', curvePoints(timex, shownBt, temp, into('s-bt'), shown)),
    's-ror': thin('s-ror', curvePoints(timex, ror, rate, into('s-ror'), shown)),
  }
  for (const lane of LANES) {
    const id = `lane-${lane.key}`
    if (lanes[lane.key]) data[id] = stepPoints(timex, curve[lane.key] ?? [], into(id), shown)
  }
  return { data, btEndLabel: typeof lastBt === 'number' && Number.isFinite(lastBt) ? `● ${Math.round(lastBt)}°` : '' }
}

/** The part of an option that changes on a live refresh: the curve series' data and the BT end label. */
export function roastChartDataUpdate(input) {
  const { data, btEndLabel } = roastChartSeriesData(input)
  return {
    series: Object.entries(data).map(([id, points]) =>
      id === 's-bt' ? { id, data: points, endLabel: { formatter: () => btEndLabel } } : { id, data: points },
    ),
  }
}

/**
 * input: { curve, xMax, markers, extras, isDark, tempUnit, lanes, laneNames, palette, smoothing }
 * laneNames: the lanes' names in the page's language ({ gas, fan, drum }); English when not given.
 */
export function buildRoastChartOptions(input) {
  const { xMax = 0, markers = [], extras = {}, isDark = true, tempUnit = 'celsius' } = input
  const lanes = input.lanes ?? { gas: true, fan: true, drum: true }
  const palette = input.palette ?? {}
  const theme = isDark ? THEME_CHART_COLORS.dark : THEME_CHART_COLORS.light
  const fahrenheit = tempUnit === 'fahrenheit'
  const temp = fahrenheit ? (c) => c * 1.8 + 32 : identity

  // 1. Curves.
  const { data, btEndLabel } = roastChartSeriesData(input)

  // 3. Layout.
  const visibleLanes = LANES.filter((lane) => lanes[lane.key])
  const grid = chartLayout(visibleLanes.length)
  for (let i = 1; i < grid.length; i++) {
    // The lane's background band: the plot's own rectangle, which ignores the pointer.
    Object.assign(grid[i], { show: true, backgroundColor: theme.laneBackground, borderWidth: 0 })
  }

  // 4. Time axes, one per plot; labels only on the bottom one.
  const xAxis = grid.map((_, i) => timeAxis(i, i === grid.length - 1, xMax, theme))

  // 5. Value axes.
  const yAxis = [
    {
      type: 'value',
      gridIndex: 0,
      min: fahrenheit ? 32 : 0,
      max: fahrenheit ? 480 : 240,
      name: fahrenheit ? '°F' : '°C',
      nameTextStyle: { color: words(theme, theme.axisName), fontSize: 10 },
      axisLine: { show: false },
      axisTick: { show: false },
      axisLabel: { color: words(theme, theme.axis), fontSize: 11 },
      splitLine: { show: true, lineStyle: { color: theme.split } },
      axisPointer: { label: pointerLabel(theme, ({ value }) => `${Math.round(value)}°`) },
    },
    {
      type: 'value',
      gridIndex: 0,
      position: 'right',
      min: fahrenheit ? -20 : -10,
      max: fahrenheit ? 75 : 40,
      name: fahrenheit ? '°F/m' : '°C/m',
      nameTextStyle: { color: words(theme, theme.axisName), fontSize: 10 },
      axisLine: { show: false },
      axisTick: { show: false },
      axisLabel: { color: words(theme, theme.axis), fontSize: 11 },
      splitLine: { show: false },
      axisPointer: { label: pointerLabel(theme, ({ value }) => `${Math.round(value)}`) },
    },
  ]
  visibleLanes.forEach((lane, i) => {
    yAxis.push({
      type: 'value',
      gridIndex: i + 1,
      min: 0,
      max: lane.max,
      // A lane is a few dozen pixels high: its figures are the middle and the top (the 0 is left
      // out), since the library's own steps (0 to 120 by 20 for the drum) draw them over each other.
      interval: lane.max / 2,
      name: input.laneNames?.[lane.key] || lane.name,
      nameLocation: 'middle',
      nameGap: 36,
      nameTextStyle: { color: words(theme, palette[lane.key]), fontSize: 10, fontWeight: 600 },
      axisLine: { show: false },
      axisTick: { show: false },
      axisLabel: { color: words(theme, theme.axisName), fontSize: 10, showMinLabel: false },
      splitLine: { show: true, lineStyle: { color: theme.split } },
    })
  })

  // 9. Series.
  const targetColor = !palette.target || palette.target === DEFAULT_TARGET_COLOR ? theme.target : palette.target

  const series = [
    {
      id: 's-target',
      // Thousands of points on a few hundred pixels: largest-triangle sampling keeps every peak and turn.
      sampling: 'lttb',
      name: 'Target',
      type: 'line',
      xAxisIndex: 0,
      yAxisIndex: 0,
      data: data['s-target'],
      ...POINT_LAYOUT,
      showSymbol: false,
      lineStyle: { width: 1.5, color: targetColor, type: [4, 4] },
      itemStyle: { color: targetColor },
      z: 1,
    },
    {
      id: 's-et',
      sampling: 'lttb',
      name: 'ET',
      type: 'line',
      xAxisIndex: 0,
      yAxisIndex: 0,
      data: data['s-et'],
      ...POINT_LAYOUT,
      showSymbol: false,
      lineStyle: { width: 1.8, color: palette.et },
      itemStyle: { color: palette.et },
      z: 2,
    },
    {
      id: 's-bt',
      sampling: 'lttb',
      name: 'BT',
      type: 'line',
      xAxisIndex: 0,
      yAxisIndex: 0,
      data: data['s-bt'],
      ...POINT_LAYOUT,
      showSymbol: false,
      lineStyle: { width: 2.5, color: palette.bt },
      itemStyle: { color: palette.bt },
      endLabel: { show: true, color: words(theme, palette.bt), fontSize: 12, fontWeight: 600, formatter: () => btEndLabel },
      z: 4,
    },
    {
      id: 's-ror',
      sampling: 'lttb',
      name: 'RoR',
      type: 'line',
      xAxisIndex: 0,
      yAxisIndex: 1,
      data: data['s-ror'],
      ...POINT_LAYOUT,
      showSymbol: false,
      lineStyle: { width: 1.3, color: palette.ror },
      itemStyle: { color: palette.ror },
      z: 3,
    },
    eventSeries(markers, extras?.dots ?? [], { xMax, top: yAxis[0].max, theme, temp }),
  ]

  ;(extras?.compare ?? []).forEach((cmp, index) => {
    series.push({
      id: `cmp-${index}`,
      name: cmp.name,
      type: 'line',
      xAxisIndex: 0,
      yAxisIndex: 0,
      data: curvePoints(cmp.timex ?? [], cmp.bt ?? [], temp),
      ...POINT_LAYOUT,
      showSymbol: false,
      lineStyle: cmp.dashed
        ? { color: cmp.color, width: 1.6, opacity: 0.75, type: [5, 4] }
        : { color: cmp.color, width: 1.5, opacity: 0.6, type: 'solid' },
      itemStyle: { color: cmp.color },
      z: cmp.dashed ? 3 : 2,
    })
  })

  const shapes = extras?.analysis ?? []
  if (shapes.length) {
    series.push({
      id: 's-analysis-lines',
      name: 'analysis-lines',
      type: 'line',
      xAxisIndex: 0,
      yAxisIndex: 0,
      data: [],
      silent: true,
      z: 5,
      markLine: {
        symbol: ['none', 'none'],
        silent: true,
        animation: false,
        data: shapes
          .filter((s) => s.kind === 'hline' || s.kind === 'vline')
          .map((s) => {
            const lineStyle = { color: s.color, width: 1.2, type: 'dashed' }
            if (s.kind === 'hline') {
              const y = temp(num(s.y))
              const text = `${Math.round(y)}°`
              return {
                yAxis: y,
                lineStyle,
                label: { show: true, position: 'insideStartTop', fontSize: 10, fontWeight: 600, color: words(theme, s.color), formatter: () => text },
              }
            }
            const text = formatChartTime(num(s.x))
            return {
              xAxis: num(s.x),
              lineStyle,
              label: { show: true, position: 'insideEndTop', fontSize: 10, fontWeight: 600, color: words(theme, s.color), formatter: () => text },
            }
          }),
      },
    })
    for (const s of shapes.filter((shape) => shape.kind === 'trend')) {
      series.push({
        id: `trend-${s.id}`,
        name: `trend-${s.id}`,
        type: 'line',
        xAxisIndex: 0,
        yAxisIndex: 0,
        silent: true,
        z: 5,
        data: [
          [num(s.x), temp(num(s.y))],
          [num(s.x2), temp(num(s.y2))],
        ],
        showSymbol: true,
        symbol: 'circle',
        symbolSize: 6,
        lineStyle: { width: 1.4, color: s.color },
        itemStyle: { color: s.color },
      })
    }
    const texts = shapes.filter((shape) => shape.kind === 'text')
    if (texts.length) {
      series.push({
        id: 's-analysis-text',
        name: 'analysis-text',
        type: 'scatter',
        xAxisIndex: 0,
        yAxisIndex: 0,
        silent: true,
        symbolSize: 6,
        z: 6,
        data: texts.map((s) => {
          const text = String(s.text ?? '')
          return {
            value: [num(s.x), temp(num(s.y))],
            itemStyle: { color: s.color },
            label: {
              show: true,
              position: 'top',
              formatter: () => text,
              fontSize: 11,
              fontWeight: 600,
              color: words(theme, s.color, theme.analysisTextBackground),
              backgroundColor: theme.analysisTextBackground,
              padding: [3, 5],
              borderRadius: 3,
            },
          }
        }),
      })
    }
  }

  visibleLanes.forEach((lane, i) => {
    const color = palette[lane.key]
    series.push({
      id: `lane-${lane.key}`,
      name: lane.key,
      type: 'line',
      step: 'end',
      xAxisIndex: i + 1,
      yAxisIndex: i + 2,
      data: data[`lane-${lane.key}`],
      ...POINT_LAYOUT,
      showSymbol: false,
      lineStyle: { width: 1.5, color },
      itemStyle: { color },
      areaStyle: { color, opacity: lane.areaOpacity },
      z: 5,
    })
  })

  const seriesColors = { 's-et': palette.et, 's-bt': palette.bt, 's-ror': palette.ror }

  return {
    backgroundColor: 'transparent',
    animation: false,
    grid,
    xAxis,
    yAxis,
    axisPointer: { link: [{ xAxisIndex: 'all' }] },
    tooltip: {
      trigger: 'axis',
      axisPointer: { type: 'cross', snap: true },
      backgroundColor: theme.tooltipBackground,
      borderColor: theme.tooltipBorder,
      borderWidth: 1,
      padding: [6, 10],
      textStyle: { color: theme.tooltipText, fontSize: 11 },
      formatter: tooltipFormatter(seriesColors),
    },
    series,
  }
}
