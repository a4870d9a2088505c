import { describe, expect, it } from 'vitest'
import * as echarts from 'echarts/core'
import { SVGRenderer } from 'echarts/renderers'
import { LineChart, ScatterChart } from 'echarts/charts'
import { AxisPointerComponent, GridComponent, MarkLineComponent, TooltipComponent } from 'echarts/components'
import { LabelLayout } from 'echarts/features'
import {
  buildRoastChartOptions,
  chartLayout,
  curvePoints,
  formatChartTime,
  roastChartDataUpdate,
  THEME_CHART_COLORS,
  visibleRange,
} from '../../src/chart/buildRoastChartOptions.js'
import { curveLayerOption, eventLayerOption, frameLayerOption, POINTER_ZLEVEL } from '../../src/chart/liveChartLayers.js'
import { LiveRateOfRise } from '../../src/chart/liveRateOfRise.js'
import { LiveSmoothing } from '../../src/chart/liveSmoothing.js'
import { CurveThinner } from '../../src/chart/curveThinning.js'
import { redrawCurves } from '../../src/chart/curveRedraw.js'
import { tooltipPointsKept } from '../../src/chart/tooltipPoints.js'
import { laidOutGridRects, sampledAxisSize } from '../../src/chart/pinnedGrids.js'
import { PointBuffers } from '../../src/chart/pointBuffers.js'
import { CHART_COLOR_DEFAULTS } from '../../src/chart/useChartColors.js'

const palette = { ...CHART_COLOR_DEFAULTS }
const curve = {
  timex: [0, 60, 120, 180],
  bt: [200, 150, 160, 170],
  et: [220, 210, 215, 220],
  target: [200, 150, 160, 170],
  gas: [50, 60, 70, 80],
  fan: [30, 30, 40, 40],
  drum: [60, 60, 60, 60],
}
const build = (over = {}) =>
  buildRoastChartOptions({
    curve,
    xMax: 600,
    markers: [],
    isDark: true,
    tempUnit: 'celsius',
    lanes: { gas: true, fan: true, drum: true },
    palette,
    smoothing: { deltaSpanSeconds: 15, smoothWindow: 7, optimalPostRoast: true, smoothCurves: false, live: true },
    ...over,
  })
const series = (option, id) => option.series.find((s) => s.id === id)

// What a chart draws as SVG, in order (`size` [width, height]): without its frame, its background,
// its pointer styles, its own names of them and of its clip paths, and the library's notes of
// which series and item an element belongs to. The clip paths the drawing refers to come apart,
// as `defs`. With `levels(zlevel)`, only the levels it picks.
function svgDrawing(chart, [width, height], levels = () => true) {
  const hidden = []
  chart.getZr().storage.traverse((el) => {
    if (!el.isGroup && !el.ignore && !levels(el.zlevel ?? 0)) hidden.push(el)
  })
  for (const el of hidden) el.ignore = true
  let svg
  try {
    svg = chart.renderToSVGString()
  } finally {
    for (const el of hidden) el.ignore = false
  }
  svg = svg
    .replace(/<style[\s\S]*?<\/style>/g, '')
    .replace(/zr\d+-[a-z]+-?\d+/g, 'id')
    .replace(/ ecmeta_[a-z_]+="[^"]*"/g, '')
    .replace(new RegExp(`^<svg[^>]*>\\s*<rect width="${width}" height="${height}" x="0" y="0" fill="none"><\\/rect>`), '')
    .replace(/<\/svg>$/, '')
  const defs = (svg.match(/<defs[\s\S]*?<\/defs>/g) ?? []).join('')
  return { drawn: svg.replace(/<defs[\s\S]*?<\/defs>/g, '').trim(), defs }
}

// The live chart's layers as they are shown, bottom to top: the frame, the curves, the events and
// the curves' pointer; as one drawing.
function layeredDrawing({ frame, curves, events }, size) {
  const parts = [
    svgDrawing(frame, size),
    svgDrawing(curves, size, (zlevel) => zlevel < POINTER_ZLEVEL),
    svgDrawing(events, size),
    svgDrawing(curves, size, (zlevel) => zlevel >= POINTER_ZLEVEL),
  ]
  return { drawn: parts.map((part) => part.drawn).filter(Boolean).join('\n'), defs: parts.map((part) => part.defs).join('') }
}
// What a chart's line series draw, exactly: each line's points, each area's base and the place and
// text of each end label, by series id.
function lineShapes(chart) {
  const shapes = {}
  for (const seriesModel of chart.getModel().getSeries()) {
    if (seriesModel.subType !== 'line') continue
    const view = chart.getViewOfSeriesModel(seriesModel)
    const label = view._endLabel
    shapes[seriesModel.id] = {
      line: Array.from(view._polyline.shape.points),
      base: view._polygon ? Array.from(view._polygon.shape.stackedOnPoints) : null,
      label: label ? { x: label.x, y: label.y, text: label.style.text, states: ['emphasis', 'blur', 'select'].map((s) => label.states[s]?.style?.text) } : null,
    }
  }
  return shapes
}

// Curves travel as flat typed arrays (time, value, ...); tests read them as pairs.
const points = (option, id) => {
  const data = series(option, id).data
  return Array.from({ length: data.length / 2 }, (_, i) => [data[2 * i], data[2 * i + 1]])
}

// One option drawn whole, and drawn as the live chart lays it out: a frame, the curves and the
// events, each a chart of its own over the one before.
function wholeAndLayered(whole, [width, height]) {
  echarts.use([SVGRenderer, LineChart, ScatterChart, GridComponent, AxisPointerComponent, TooltipComponent, MarkLineComponent, LabelLayout])
  const ssr = () => echarts.init(null, null, { renderer: 'svg', ssr: true, width, height })
  const single = ssr()
  single.setOption(whole)
  const frame = ssr()
  frame.setOption(frameLayerOption(whole))
  const rects = laidOutGridRects(frame)
  const curves = ssr()
  curves.setOption(curveLayerOption(whole, rects))
  const events = ssr()
  events.setOption(eventLayerOption(whole, rects))
  const dispose = () => {
    for (const chart of [single, frame, curves, events]) chart.dispose()
  }
  return { single, curves, rects, layers: { frame, curves, events }, dispose }
}

describe('layout', () => {
  it.each([
    [0, [{ left: 56, right: 70, top: 36, bottom: 28 }]],
    [1, [{ top: '5%', height: '79%' }, { top: '86%', height: '11%' }]],
    [3, [{ top: '5%', height: '53%' }, { top: '60%', height: '11%' }, { top: '73%', height: '11%' }, { top: '86%', height: '11%' }]],
  ])('%d lanes', (count, expected) => {
    const grids = chartLayout(count)
    expect(grids).toHaveLength(expected.length)
    expected.forEach((e, i) => expect(grids[i]).toMatchObject(e))
    grids.forEach((g) => expect(g).toMatchObject({ left: 56, right: 70 }))
  })

  it('one lane: its axes, its series and its background band', () => {
    const option = build({ lanes: { gas: false, fan: true, drum: false } })
    expect(option.grid).toHaveLength(2)
    expect(option.grid[1]).toMatchObject({ show: true, backgroundColor: THEME_CHART_COLORS.dark.laneBackground })
    expect(option.yAxis.map((a) => a.name)).toEqual(['°C', '°C/m', 'Fan'])
    const fan = series(option, 'lane-fan')
    expect(fan).toMatchObject({ step: 'end', xAxisIndex: 1, yAxisIndex: 2, areaStyle: { opacity: 0.15 } })
    expect(series(option, 'lane-gas')).toBeUndefined()
  })

  it('only the bottom time axis shows labels, at whole minutes', () => {
    const option = build()
    expect(option.xAxis.map((a) => a.axisLabel.show)).toEqual([false, false, false, true])
    const format = option.xAxis[3].axisLabel.formatter
    expect(format(180)).toBe('3:00')
    expect(format(90)).toBe('')
    expect(option.axisPointer.link).toEqual([{ xAxisIndex: 'all' }])
  })

  it('lane axes: gas and fan to 100, drum to 120, named in the lane colour', () => {
    const option = build()
    expect(option.yAxis.slice(2).map((a) => [a.name, a.max, a.nameTextStyle.color])).toEqual([
      ['Gas', 100, palette.gas],
      ['Fan', 100, palette.fan],
      ['Drum', 120, palette.drum],
    ])
  })
})

describe('units', () => {
  it('Fahrenheit converts temperatures and the rate of rise, not the lanes', () => {
    const timex = Array.from({ length: 120 }, (_, i) => i)
    const bt = timex.map((i) => 200 + i / 6)
    const option = build({
      tempUnit: 'fahrenheit',
      curve: { ...curve, timex, bt, et: bt, target: bt, gas: timex.map(() => 50) },
      smoothing: { deltaSpanSeconds: 15, smoothWindow: 1, live: true },
    })
    expect(points(option, 's-bt')[0][1]).toBeCloseTo(392)
    expect(points(option, 's-ror')[60][1]).toBeCloseTo(18)
    expect(points(option, 'lane-gas')[0][1]).toBe(50)
    expect(option.yAxis[0]).toMatchObject({ name: '°F', min: 32, max: 480 })
    expect(option.yAxis[1]).toMatchObject({ name: '°F/m', min: -20, max: 75 })
  })

  it('Celsius axes', () => {
    const option = build()
    expect(option.yAxis[0]).toMatchObject({ name: '°C', min: 0, max: 240 })
    expect(option.yAxis[1]).toMatchObject({ name: '°C/m', min: -10, max: 40 })
  })

  it('Fahrenheit converts comparison curves, dots and analysis shapes, and keeps gaps as gaps', () => {
    const option = build({
      tempUnit: 'fahrenheit',
      curve: { ...curve, bt: [100, null, 100, 100] },
      extras: {
        compare: [{ name: 'Last week', timex: [0], bt: [100], color: '#123456', dashed: true }],
        dots: [{ x: 30, y: 100, label: 'FC', color: '#fff000' }],
        analysis: [{ kind: 'hline', id: 'a', y: 100, color: '#aaa' }],
      },
    })
    expect(points(option, 's-bt')[1][1]).toBeNaN()
    expect(series(option, 'cmp-0')).toMatchObject({ name: 'Last week', z: 3 })
    expect(points(option, 'cmp-0')).toEqual([[0, 212]])
    expect(series(option, 's-markers').data[0].value).toEqual([30, 212])
    const hline = series(option, 's-analysis-lines').markLine.data[0]
    expect(hline.yAxis).toBe(212)
    expect(hline.label.formatter()).toBe('212°')
  })
})

describe('series and theme', () => {
  it('series order and stacking', () => {
    const option = build()
    expect(option.series.map((s) => [s.id, s.z])).toEqual([
      ['s-target', 1],
      ['s-et', 2],
      ['s-bt', 4],
      ['s-ror', 3],
      ['s-markers', 6],
      ['lane-gas', 5],
      ['lane-fan', 5],
      ['lane-drum', 5],
    ])
    expect(option).toMatchObject({ backgroundColor: 'transparent', animation: false })
  })

  it.each([
    [true, '#8a8a8a', THEME_CHART_COLORS.dark.target],
    [false, '#8a8a8a', THEME_CHART_COLORS.light.target],
    [true, '#00ff00', '#00ff00'],
  ])('target colour (dark %s, stored %s)', (isDark, stored, expected) => {
    const option = build({ isDark, palette: { ...palette, target: stored } })
    expect(series(option, 's-target').lineStyle.color).toBe(expected)
  })

  it('markers: theme colour when none is given, dashed when predicted; their names hang from the top of the plot', () => {
    const option = build({
      isDark: false,
      markers: [
        { at: 60, label: 'CHARGE' },
        { at: 500, label: 'FC?', color: '#ff0000', predicted: true },
      ],
    })
    const events = series(option, 's-markers')
    const [plain, predicted] = events.markLine.data
    expect(plain).toMatchObject({ xAxis: 60, label: { show: false }, lineStyle: { color: THEME_CHART_COLORS.light.marker, opacity: 0.5 } })
    expect(predicted.lineStyle).toMatchObject({ color: '#ff0000', type: [3, 3], opacity: 0.6 })
    expect(events.data.map((item) => [item.value, item.label.formatter(), item.label.backgroundColor, item.label.color])).toEqual([
      [[60, 240], 'CHARGE', THEME_CHART_COLORS.light.markerChip, '#ffffff'],
      [[500, 240], 'FC?', '#ff0000', '#000000'],
    ])
  })

  it('an empty curve draws empty series and an empty BT end label', () => {
    const option = build({ curve: {} })
    expect(points(option, 's-bt')).toEqual([])
    expect(points(option, 's-ror')).toEqual([])
    expect(series(option, 's-bt').endLabel.formatter()).toBe('')
  })

  it('the BT end label shows the last displayed value', () => {
    expect(series(build(), 's-bt').endLabel.formatter()).toBe('● 170°')
  })

  it('smoothCurves smooths the displayed BT and ET but not the source of the rate of rise', () => {
    const noisy = { ...curve, timex: [0, 1, 2, 3, 4, 5], bt: [100, 110, 100, 110, 100, 110], et: [1, 2, 3, 4, 5, 6] }
    const raw = build({ curve: noisy })
    const smooth = build({ curve: noisy, smoothing: { deltaSpanSeconds: 15, smoothWindow: 7, smoothCurves: true, live: true } })
    expect(points(smooth, 's-bt').map((p) => p[1])).not.toEqual(noisy.bt)
    expect(points(smooth, 's-ror')).toEqual(points(raw, 's-ror'))
  })

  it('analysis shapes: lines, trends and texts, none reacting to the pointer', () => {
    const option = build({
      extras: {
        analysis: [
          { kind: 'vline', id: 'v', x: 125.7, color: '#111' },
          { kind: 'trend', id: 't1', x: 0, y: 100, x2: 60, y2: 150, color: '#222' },
          { kind: 'text', id: 'x', x: 10, y: 20, color: '#333', text: 'note' },
          { kind: 'text', id: 'y', color: '#333' },
        ],
      },
    })
    const vline = series(option, 's-analysis-lines').markLine.data[0]
    expect(vline.xAxis).toBe(125.7)
    expect(vline.label.formatter()).toBe('2:05')
    expect(series(option, 'trend-t1')).toMatchObject({ silent: true, data: [[0, 100], [60, 150]], symbolSize: 6 })
    const texts = series(option, 's-analysis-text')
    expect(texts.silent).toBe(true)
    expect(texts.data.map((d) => [d.value, d.label.formatter()])).toEqual([
      [[10, 20], 'note'],
      [[0, 0], ''],
    ])
  })
})

describe('curve points', () => {
  const timex = [-2, -1, 0, 1, 2, 3]
  const values = [10, 11.5, -0.25, 30, NaN, 52]
  const fahrenheit = (c) => c * 1.8 + 32

  it.each([
    ['the whole curve as it is', undefined, [0, Infinity], values],
    ['the whole curve converted', fahrenheit, [0, Infinity], values.map(fahrenheit)],
    ['a range converted', fahrenheit, [1, 5], values.slice(1, 5).map(fahrenheit)],
    ['a range past the end', undefined, [4, 10], values.slice(4)],
  ])('a typed array and a plain array of the same values give the same points: %s', (_, convert, range, expected) => {
    const times = timex.slice(range[0], range[1])
    const want = times.flatMap((t, i) => [t, expected[i]])
    expect(Array.from(curvePoints(timex, values, convert, undefined, range))).toEqual(want)
    expect(Array.from(curvePoints(timex, Float64Array.from(values), convert, undefined, range))).toEqual(want)
  })

  it('a missing value in a plain array is a gap', () => {
    expect(Array.from(curvePoints([0, 1, 2, 3], [1, null, undefined, 'x'], fahrenheit))).toEqual([0, 33.8, 1, NaN, 2, NaN, 3, NaN])
  })
})

describe('lane points', () => {
  it('keep the points where the value changes and the last one, so the steps draw the same', () => {
    const option = build({
      curve: { ...curve, timex: [0, 1, 2, 3, 4, 5, 6], gas: [50, 50, 50, 70, 70, null, 70], fan: [], drum: [1] },
    })
    expect(points(option, 'lane-gas')).toEqual([[0, 50], [3, 70], [5, NaN], [6, 70]])
    expect(points(option, 'lane-fan')).toEqual([])
    expect(points(option, 'lane-drum')).toEqual([[0, 1]])
  })
})

describe('live refresh', () => {
  const liveCurve = (n) => {
    const timex = Array.from({ length: n }, (_, i) => i)
    return {
      timex,
      bt: timex.map((t) => 150 + t / 3 + (t % 7)),
      et: timex.map((t) => 230 - (t % 5)),
      target: timex.map((t) => 140 + t / 3),
      gas: timex.map((t) => (t < n / 2 ? 40 : 60)),
      fan: timex.map((t) => 30 + (t % 2)),
      drum: timex.map(() => 60),
    }
  }

  it('writing over the last refresh points gives what a whole new option holds, as the curve grows and shrinks', () => {
    const buffers = new PointBuffers()
    for (const n of [40, 400, 12, 900, 0, 3]) {
      const input = { curve: liveCurve(n), xMax: 600, tempUnit: 'fahrenheit', lanes: { gas: true, fan: true, drum: true }, smoothing: { smoothWindow: 3, smoothCurves: true } }
      const update = roastChartDataUpdate({ ...input, buffers })
      const whole = build(input)
      for (const { id, data } of update.series) expect(Array.from(data), `${id} at ${n} points`).toEqual(Array.from(series(whole, id).data))
    }
  })
})

describe('points beyond the time axis', () => {
  // Two minutes before the charge to twenty minutes after, on an axis to 13:00.
  const timex = Array.from({ length: 1321 }, (_, i) => i - 120)
  const long = {
    timex,
    bt: timex.map((t) => 150 + t / 6 + (t % 5)),
    et: timex.map((t) => 230 - (t % 3)),
    target: timex.map(() => 0),
    gas: timex.map((t) => (t < 0 ? 10 : t < 900 ? 40 : 70)),
    fan: timex.map(() => 30),
    drum: timex.map(() => 60),
  }

  it.each([
    ['no axis end: the whole curve', [0, 1, 2], 0, [0, 3]],
    ['all within', [0, 60, 120], 600, [0, 3]],
    ['one beyond each end is kept', [-20, -10, 0, 300, 600, 610, 620], 600, [1, 6]],
    ['nothing before 0 but one', [-30, -20, -10, 5], 600, [2, 4]],
    ['everything past the end: only the first one past', [900, 1000, 1100], 600, [0, 1]],
    ['everything before 0: only the last one', [-30, -20, -10], 600, [2, 3]],
    ['a jump across the whole axis keeps both ends', [-30, -20, 900, 1000], 600, [1, 3]],
    ['empty', [], 600, [0, 0]],
  ])('%s', (_, times, xMax, range) => {
    expect(visibleRange(times, xMax)).toEqual(range)
  })

  it('series hold only what the axis shows, with the rate of rise and the end label of the whole curve', () => {
    const cut = build({ curve: long, xMax: 780 })
    const whole = build({ curve: long, xMax: 0 })
    const first = 119 // the last point before 0 s
    for (const id of ['s-bt', 's-et', 's-ror', 's-target']) {
      const shown = points(cut, id)
      expect(shown[0][0], id).toBe(-1)
      expect(shown[shown.length - 1][0], id).toBe(781)
      expect(shown, id).toEqual(points(whole, id).slice(first, first + shown.length))
    }
    expect(points(cut, 'lane-gas')).toEqual([[-1, 10], [0, 40], [781, 40]])
    expect(series(cut, 's-bt').endLabel.formatter()).toBe(series(whole, 's-bt').endLabel.formatter())
  })
})

describe('pointer and tooltip texts', () => {
  it.each([
    [59.6, '0:59'],
    [0, '0:00'],
    [605, '10:05'],
  ])('%d s reads %s', (seconds, text) => {
    expect(formatChartTime(seconds)).toBe(text)
  })

  it('the tooltip lists ET, BT and RoR with finite values only', () => {
    const { formatter } = build().tooltip
    const html = formatter([
      { seriesId: 's-target', seriesName: 'Target', axisValue: 59.6, value: [59.6, 150] },
      { seriesId: 's-et', seriesName: 'ET', axisValue: 59.6, value: [59.6, 210.4] },
      { seriesId: 's-bt', seriesName: 'BT', axisValue: 59.6, value: [59.6, NaN] },
      { seriesId: 's-ror', seriesName: 'RoR', axisValue: 59.6, value: [59.6, 9.6] },
    ])
    expect(html).toContain('0:59')
    expect(html).toContain('ET <b style="font-variant-numeric:tabular-nums">210°</b>')
    expect(html).toContain('RoR <b style="font-variant-numeric:tabular-nums">10</b>')
    expect(html).not.toContain('BT')
    expect(html).not.toContain('Target')
  })

  it('pointer labels round the value', () => {
    const option = build()
    expect(option.yAxis[0].axisPointer.label.formatter({ value: 199.6 })).toBe('200°')
    expect(option.yAxis[1].axisPointer.label.formatter({ value: 9.4 })).toBe('9')
    expect(option.xAxis[0].axisPointer.label.formatter({ value: 59.6 })).toBe('0:59')
  })
})

describe('the charting library takes the option', () => {
  it('renders every kind of series without complaint', () => {
    echarts.use([SVGRenderer, LineChart, ScatterChart, GridComponent, AxisPointerComponent, TooltipComponent, MarkLineComponent])
    const chart = echarts.init(null, null, { renderer: 'svg', ssr: true, width: 900, height: 520 })
    chart.setOption(
      build({
        markers: [{ at: 60, label: 'CHARGE' }],
        extras: {
          compare: [{ name: 'Ref', timex: [0, 60], bt: [150, 160], color: '#123456', dashed: false }],
          dots: [{ x: 60, y: 150, label: 'DE', color: '#ffd166' }],
          analysis: [
            { kind: 'hline', id: 'h', y: 180, color: '#aaa' },
            { kind: 'trend', id: 't', x: 0, y: 100, x2: 60, y2: 150, color: '#bbb' },
            { kind: 'text', id: 'x', x: 10, y: 20, color: '#ccc', text: 'note' },
          ],
        },
      }),
    )
    const svg = chart.renderToSVGString()
    expect(svg).toContain('CHARGE')
    expect(svg).toContain('3:00')
    expect(svg).toContain('● 170°')
    chart.dispose()
  })

  it.each([
    ['with the three lanes', { gas: true, fan: true, drum: true }],
    ['without lanes', { gas: false, fan: false, drum: false }],
  ])('draws the same picture %s as a frame with the curves and the events laid over it, and after a new curve too', (_, lanes) => {
    const size = [900, 520]
    // FC at a time where the curve has no point: the pointer still snaps to it.
    const whole = build({ lanes, markers: [{ at: 60, label: 'CHARGE' }, { at: 130, label: 'FC' }] })
    const { single, curves, rects, layers, dispose } = wholeAndLayered(whole, size)
    expect(rects).toHaveLength(Object.values(lanes).filter(Boolean).length + 1)
    const still = svgDrawing(single, size)
    expect(still.drawn).toContain('>FC</text>')
    expect(layeredDrawing(layers, size)).toEqual(still)
    // The pointer over the main plot, over a lane, over the bottom axis' labels, and over the
    // events' names next to FC: its lines, its labels on every axis (over the events' names) and the
    // highlighted points come out the same.
    const nextToFc = [rects[0].x + (rects[0].width * 130) / 600 + 3, rects[0].y + 8]
    for (const [x, y] of [[300, 150], [120, 420], [640, 505], nextToFc]) {
      for (const chart of [single, curves]) chart.dispatchAction({ type: 'updateAxisPointer', currTrigger: 'mousemove', x, y })
      const pointed = svgDrawing(single, size)
      if (y < 500) expect(pointed.drawn, `a pointer at ${x}, ${y}`).not.toBe(still.drawn)
      expect(layeredDrawing(layers, size), `pointer at ${x}, ${y}`).toEqual(pointed)
    }
    for (const chart of [single, curves]) chart.dispatchAction({ type: 'updateAxisPointer', currTrigger: 'leave' })

    const next = { ...curve, timex: [...curve.timex, 240], bt: [...curve.bt, 180], et: [...curve.et, 225], target: [...curve.target, 180], gas: [...curve.gas, 80], fan: [...curve.fan, 40], drum: [...curve.drum, 60] }
    const input = { curve: next, xMax: 600, tempUnit: 'celsius', lanes, smoothing: { deltaSpanSeconds: 15, smoothWindow: 7, optimalPostRoast: true, smoothCurves: false, live: true } }
    single.setOption(roastChartDataUpdate(input))
    curves.setOption(roastChartDataUpdate(input))
    expect(layeredDrawing(layers, size)).toEqual(svgDrawing(single, size))
    dispose()
  })

  it.each([
    ['as they are', 'through its update', false],
    ['smoothed', 'through its update', true],
    ['as they are', 'by its lines redrawn', false],
    ['smoothed', 'by its lines redrawn', true],
  ])('draws a long roast refreshed with its curves thinned ahead and its rate of rise and smoothing computed from where it changed as it draws the whole curves, refresh after refresh (temperatures %s, the curves taken %s)', (_, taken, smoothCurves) => {
    const redrawn = taken === 'by its lines redrawn'
    const picture = [1100, 520]
    // A roast read 20 times a second from a minute before the charge, with a probe's noise and a
    // dropout, growing refresh by refresh to the end of the time axis.
    const roastOf = (n) => {
      const timex = Array.from({ length: n }, (_, i) => i / 20 - 60)
      const wobble = (i) => Math.sin(i * 12.9898) * 0.6
      const bt = timex.map((t, i) => (i > 9000 && i < 9040 ? null : 200 - 110 * Math.exp(-Math.max(t, 0) / 240) + wobble(i)))
      return {
        timex,
        bt,
        et: timex.map((t, i) => 235 - 25 * Math.exp(-Math.max(t, 0) / 120) + wobble(i + 7)),
        target: timex.map((t) => (t < 0 ? 0 : 190 - 100 * Math.exp(-t / 250))),
        gas: timex.map((t) => (t < 300 ? 70 : 50)),
        fan: timex.map((t) => (t < 400 ? 30 : 45)),
        drum: timex.map(() => 60),
      }
    }
    const settings = {
      xMax: 780,
      tempUnit: 'celsius',
      lanes: { gas: true, fan: true, drum: true },
      smoothing: { deltaSpanSeconds: 15, smoothWindow: 7, optimalPostRoast: false, smoothCurves, live: true },
    }
    const whole = build({ ...settings, curve: roastOf(13000), markers: [{ at: 0, label: 'CHARGE' }] })
    const { single, curves, layers, dispose } = wholeAndLayered(whole, picture)
    const buffers = new PointBuffers()
    const thinner = new CurveThinner((key, length) => buffers.take(`${key}:thinned`, length))
    const ror = new LiveRateOfRise()
    const rateOfRise = (timex, bt, smoothing) => ror.compute(timex, bt, smoothing)
    const smoothers = { bt: new LiveSmoothing(), et: new LiveSmoothing() }
    const smoothCurve = (id, values, live, optimalPostRoast) => smoothers[id].smooth(values, live, optimalPostRoast)
    // Past the end of the time axis, and a new roast's first seconds, drawn without thinning.
    for (const n of [14000, 14018, 14019, 16800, 17000, 1400, 1418]) {
      const input = { ...settings, curve: roastOf(n) }
      const size = sampledAxisSize(curves)
      const update = roastChartDataUpdate({ ...input, buffers, rateOfRise, smoothCurve, thin: (id, points) => thinner.thin(id, points, size) })
      if (n > 2000) expect(update.series.find((s) => s.id === 's-bt').data.length, 'the curve is thinned').toBeLessThan(2 * 2000)
      if (redrawn) expect(redrawCurves(curves, update), `${n} points redrawn`).toBe(true)
      else curves.setOption(update)
      single.setOption(roastChartDataUpdate(input))
      expect(lineShapes(curves), `${n} points`).toEqual(lineShapes(single))
      expect(layeredDrawing(layers, picture), `${n} points`).toEqual(svgDrawing(single, picture))
      // Before the pointer reads the curves, the chart takes the update itself: the picture stays.
      if (redrawn) {
        curves.setOption(update)
        expect(lineShapes(curves), `${n} points taken after their drawing`).toEqual(lineShapes(single))
      }
      for (const [x, y] of [[300, 150], [700, 200], [640, 505]]) {
        for (const chart of [single, curves]) chart.dispatchAction({ type: 'updateAxisPointer', currTrigger: 'mousemove', x, y })
        expect(layeredDrawing(layers, picture), `${n} points, pointer at ${x}, ${y}`).toEqual(svgDrawing(single, picture))
      }
      for (const chart of [single, curves]) chart.dispatchAction({ type: 'updateAxisPointer', currTrigger: 'leave' })
    }
    dispose()
  })
})

describe('a refresh under a shown tooltip', () => {
  it("draws the lines alone only while the tooltip's points stay as they were, and then what the chart's own update draws", () => {
    const size = [900, 520]
    // A roast read once a second; `at` changes the bean temperature from that reading on.
    const roastOf = (n, at = n, by = 0) => {
      const timex = Array.from({ length: n }, (_, i) => i)
      return {
        timex,
        bt: timex.map((t, i) => 200 - 110 * Math.exp(-t / 240) + (i >= at ? by : 0)),
        et: timex.map((t) => 235 - 25 * Math.exp(-t / 120)),
        target: timex.map((t) => 190 - 100 * Math.exp(-t / 250)),
        gas: timex.map((t) => (t < 150 ? 70 : 50)),
        fan: timex.map((t) => (t < 100 ? 30 : 45)),
        drum: timex.map(() => 60),
      }
    }
    const settings = { xMax: 600, tempUnit: 'celsius', lanes: { gas: true, fan: true, drum: true }, smoothing: { deltaSpanSeconds: 15, smoothWindow: 7, optimalPostRoast: false, smoothCurves: false, live: true } }
    const whole = build({ ...settings, curve: roastOf(200), markers: [{ at: 0, label: 'CHARGE' }] })
    const { single, curves, layers, dispose } = wholeAndLayered(whole, size)
    let listed = null
    curves.on('showTip', (shown) => {
      listed = shown.dataByCoordSys
    })
    // The pointer past the curve's end, and within it: the tooltip lists the points nearest to it,
    // which the chart marks.
    for (const [x, y] of [[500, 150], [200, 300]]) {
      const withoutPointer = svgDrawing(single, size).drawn
      for (const chart of [single, curves]) chart.dispatchAction({ type: 'updateAxisPointer', currTrigger: 'mousemove', x, y })
      expect(listed?.length, `a tooltip at ${x}, ${y}`).toBeGreaterThan(0)
      expect(svgDrawing(single, size).drawn).not.toBe(withoutPointer)
      const kept = []
      // More readings; a bean temperature changed after the points listed, then from before them
      // on (and kept so); a shorter curve.
      for (const curve of [roastOf(230), roastOf(260), roastOf(260, 258, 3), roastOf(260, 100, 3), roastOf(290, 100, 3), roastOf(120)]) {
        const update = roastChartDataUpdate({ ...settings, curve })
        const linesAlone = tooltipPointsKept(curves, listed, update)
        kept.push(linesAlone)
        if (linesAlone) expect(redrawCurves(curves, update)).toBe(true)
        else curves.setOption(update)
        single.setOption(roastChartDataUpdate({ ...settings, curve }))
        expect(layeredDrawing(layers, size), `${curve.timex.length} readings, pointer at ${x}, ${y}`).toEqual(svgDrawing(single, size))
      }
      // Past the curve's end the last reading is listed, whose rate of rise the next readings change.
      expect(kept, `pointer at ${x}, ${y}`).toEqual([x < 500, true, true, false, true, false])
      // The pointer moves on: the chart takes what it only drew first, as the live chart has it.
      curves.setOption(roastChartDataUpdate({ ...settings, curve: roastOf(200) }))
      single.setOption(roastChartDataUpdate({ ...settings, curve: roastOf(200) }))
    }
    expect(tooltipPointsKept(curves, null, roastChartDataUpdate({ ...settings, curve: roastOf(200) })), 'nothing listed').toBe(false)
    dispose()
  })
})

describe('lane figures', () => {
  it.each([
    [700, 420],
    [600, 360],
  ])('at %d × %d no lane figure is drawn over another', (width, height) => {
    echarts.use([SVGRenderer, LineChart, ScatterChart, GridComponent, AxisPointerComponent, TooltipComponent, MarkLineComponent])
    const chart = echarts.init(null, null, { renderer: 'svg', ssr: true, width, height })
    chart.setOption(build())
    const svg = chart.renderToSVGString()
    chart.dispose()
    // The lanes' figures: right-aligned 10 px texts at the left edge of the plots.
    const figures = [...svg.matchAll(/<text[^>]*text-anchor="end" style="font-size:10px;[^"]*" transform="translate\(([\d.]+) ([\d.]+)\)"[^>]*>(\d+)<\/text>/g)]
      .map((m) => ({ x: Number(m[1]), y: Number(m[2]), text: m[3] }))
      .sort((a, b) => a.y - b.y)
    expect(figures.length).toBeGreaterThanOrEqual(3)
    const crowded = figures.slice(1).filter((f, i) => f.y - figures[i].y < 11).map((f, i) => `${figures[i].text} and ${f.text}`)
    expect(crowded).toEqual([])
  })
})
