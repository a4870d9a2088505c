import { describe, expect, it } from 'vitest'
import * as echarts from 'echarts/core'
import { SVGRenderer } from 'echarts/renderers'
import { LineChart, ScatterChart } from 'echarts/charts'
import { AxisPointerComponent, GridComponent, MarkLineComponent, TooltipComponent } from 'echarts/components'
import { buildRoastChartOptions } from '../../src/chart/buildRoastChartOptions.js'
import { drawnTexts } from '../../src/chart/drawnTexts.js'
import { eventChip, eventLabelLayout, placeLabel } from '../../src/chart/eventLabelLayout.js'
import { curveLayerOption, eventLayerOption, frameLayerOption } from '../../src/chart/liveChartLayers.js'
import { laidOutGridRects } from '../../src/chart/pinnedGrids.js'
import { clearanceBelow, keepEndLabelClear } from '../../src/chart/readingClearance.js'
import { CHART_COLOR_DEFAULTS } from '../../src/chart/useChartColors.js'

const hex = (color) => [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16))
function contrast(a, b) {
  const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4)
  const luminance = ([r, g, bl]) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(bl)
  const [hi, lo] = [luminance(hex(a)), luminance(hex(b))].sort((x, y) => y - x)
  return (hi + 0.05) / (lo + 0.05)
}
const covers = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height

describe('event chips', () => {
  it.each([
    ...Object.entries(CHART_COLOR_DEFAULTS),
    ['mid grey', '#777777'],
    ['mid red', '#ff4d5e'],
    ['short form', '#fd0'],
    ['with alpha', '#0057b8cc'],
  ])('%s (%s) is read at 4.5:1 at least', (_, color) => {
    const chip = eventChip(color, '#616161')
    expect(chip.backgroundColor).toMatch(/^#[0-9a-f]{6}$/i)
    expect(contrast(chip.color, chip.backgroundColor)).toBeGreaterThanOrEqual(4.5)
  })

  it('a colour that is not hex gives the fallback chip', () => {
    expect(eventChip('rgba(0,0,0,0.55)', '#616161')).toMatchObject({ backgroundColor: '#616161', color: '#ffffff' })
  })
})

describe('placing labels', () => {
  const size = { width: 50, height: 14 }
  it('a marker label goes beside its line, on the side facing the middle, and one row down when the row is taken', () => {
    const first = placeLabel([], { kind: 'marker', side: 'right' }, { x: 56, y: 20 }, size)
    expect(first).toMatchObject({ x: 59, y: 22 })
    const second = placeLabel([first], { kind: 'marker', side: 'right' }, { x: 60, y: 20 }, size)
    expect(second).toMatchObject({ x: 63, y: 38 })
    expect(placeLabel([], { kind: 'marker', side: 'left' }, { x: 800, y: 20 }, size)).toMatchObject({ x: 747, y: 22 })
  })

  it('a dot label goes above its dot, below when that is taken, and never above the plot', () => {
    const above = placeLabel([], { kind: 'dot', side: 'right' }, { x: 100, y: 100 }, size, 20)
    expect(above).toMatchObject({ x: 100, y: 100 - 10 - 14 })
    const below = placeLabel([above], { kind: 'dot', side: 'right' }, { x: 100, y: 100 }, size, 20)
    expect(below).toMatchObject({ x: 100, y: 110 })
    expect(placeLabel([], { kind: 'dot', side: 'left' }, { x: 300, y: 30 }, size, 20)).toMatchObject({ x: 250, y: 40 })
  })

  it('on a flat stretch every event seconds apart finds a free place, markers and dots alike', () => {
    // The charge, the marks seconds after it and a turning point at the charge: four markers down
    // from the plot's top and five dots on the same flat curve just below them.
    const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
    const placed = []
    for (let i = 0; i < 4; i++) placed.push(placeLabel(placed, { kind: 'marker', side: 'right' }, { x: 56 + i, y: 25 }, size, 25))
    for (let i = 0; i < 5; i++) placed.push(placeLabel(placed, { kind: 'dot', side: 'right' }, { x: 56 + i, y: 63 }, size, 25))
    const covering = placed.flatMap((box, i) => placed.slice(i + 1).filter((other) => overlaps(box, other)))
    expect(covering).toEqual([])
  })

  it('the library laying the labels out again starts a new layout', () => {
    const layout = eventLabelLayout([{ kind: 'marker', side: 'right' }, { kind: 'marker', side: 'right' }])
    const params = (dataIndex) => ({ dataIndex, rect: { x: 56, y: 20, width: 0, height: 0 }, labelRect: { x: 0, y: 0, width: 50, height: 14 } })
    const first = [layout(params(0)), layout(params(1))]
    expect([layout(params(0)), layout(params(1))]).toEqual(first)
    expect(first.map((place) => place.y)).toEqual([22, 38])
  })
})

describe('event labels drawn by the charting library', () => {
  echarts.use([SVGRenderer, LineChart, ScatterChart, GridComponent, AxisPointerComponent, TooltipComponent, MarkLineComponent])
  const palette = { ...CHART_COLOR_DEFAULTS }
  const curve = {
    timex: Array.from({ length: 200 }, (_, i) => i - 30),
    bt: Array.from({ length: 200 }, (_, i) => 200 - (i < 60 ? i : 60) + (i > 60 ? (i - 60) * 0.2 : 0)),
    et: Array.from({ length: 200 }, () => 230),
    gas: [],
    fan: [],
    drum: [],
  }
  // Events seconds apart beside the temperature axis, and the end of a roast at the axis' far end.
  const crowded = [
    { at: 0, label: 'CHARGE', color: palette.charge },
    { at: 2, label: 'DRY · 0:02', color: palette.dryEnd },
    { at: 4, label: 'FC · 0:04', color: palette.firstCrack },
    { at: 5, label: 'DROP · 0:05', color: palette.drop },
  ]
  const atTheEnd = [
    { at: 760, label: 'FC · 12:40', color: palette.firstCrack },
    { at: 766, label: 'DROP · 12:46', color: palette.drop },
  ]
  const dots = [
    { x: 0, y: 200, color: '#5eead4', label: 'TP 0:00' },
    ...crowded.map((m) => ({ x: m.at, y: 200 - m.at, color: m.color, label: `${m.label.split(' · ')[0]} 0:0${m.at}` })),
    ...atTheEnd.map((m) => ({ x: m.at, y: 180, color: m.color, label: m.label.replace(' ·', '') })),
  ]

  it.each([
    ['dark', true, 'celsius', 900, 520],
    ['light', false, 'celsius', 900, 520],
    ['light', false, 'fahrenheit', 700, 440],
  ])('%s theme (%s, %s × %s): no event label covers a text, each is read at 4.5:1', (_, isDark, tempUnit, width, height) => {
    const option = buildRoastChartOptions({
      curve,
      xMax: 780,
      markers: [...crowded, ...atTheEnd],
      extras: { dots },
      isDark,
      tempUnit,
      lanes: { gas: true, fan: true, drum: true },
      palette,
    })
    // Drawn as the live chart draws it (frame below, curves and events above) and as one chart.
    const ssr = () => echarts.init(null, null, { renderer: 'svg', ssr: true, width, height })
    const frame = ssr()
    frame.setOption(frameLayerOption(option))
    const rects = laidOutGridRects(frame)
    const curves = ssr()
    curves.setOption(curveLayerOption(option, rects))
    const events = ssr()
    events.setOption(eventLayerOption(option, rects))
    const single = ssr()
    single.setOption(option)
    // The texts as painted: a label the library places itself gets its place when it is painted.
    for (const chart of [frame, curves, events, single]) chart.renderToSVGString()
    for (const texts of [[...drawnTexts(frame), ...drawnTexts(curves), ...drawnTexts(events)], drawnTexts(single)]) {
      const labels = texts.filter((box) => /^(CHARGE|DRY|FC|DROP|TP)\b/.test(box.text))
      expect(labels.map((box) => box.text).sort()).toEqual([...crowded, ...atTheEnd].map((m) => m.label).concat(dots.map((d) => d.label)).sort())
      const problems = []
      for (const label of labels) {
        const solid = [label.color, label.background].every((color) => /^#[0-9a-f]{6}$/i.test(color ?? ''))
        if (!solid || contrast(label.color, label.background) < 4.5) problems.push(`${label.text}: ${label.color} on ${label.background}`)
        for (const other of texts) if (other !== label && covers(label, other)) problems.push(`${label.text} covers ${other.text}`)
      }
      expect(problems).toEqual([])
    }
    for (const chart of [frame, curves, events, single]) chart.dispose()
  })
})

describe("the bean temperature's reading beside the event names", () => {
  echarts.use([SVGRenderer, LineChart, ScatterChart, GridComponent, AxisPointerComponent, TooltipComponent, MarkLineComponent])
  const palette = { ...CHART_COLOR_DEFAULTS }

  // A first crack marked seconds ago in a hot roast: the curve's end, near the top of the axis, just
  // past the first crack's line, whose name hangs from the plot's top under the charge's or beside it.
  it.each([
    ['under the charge', [{ at: 0, label: 'BESCHICKUNG' }, { at: 2, label: 'FC · 0:02' }], 8, 205],
    ['on the top row', [{ at: 0, label: 'BESCHICKUNG' }, { at: 290, label: 'FC · 4:50' }], 296, 234],
  ])('%s, the reading stands below the names it would cover, beside the curve', (_, markers, end, endBt) => {
    const timex = Array.from({ length: end + 1 }, (_, i) => i)
    const curve = { timex, bt: timex.map((t) => endBt - (end - t) * 0.05), et: timex.map(() => 245), gas: [], fan: [], drum: [] }
    const option = buildRoastChartOptions({
      curve,
      xMax: 780,
      markers: markers.map((m) => ({ ...m, color: palette.firstCrack })),
      isDark: false,
      lanes: { gas: true, fan: true, drum: true },
      palette,
    })
    const ssr = () => echarts.init(null, null, { renderer: 'svg', ssr: true, width: 676, height: 387 })
    const frame = ssr()
    frame.setOption(frameLayerOption(option))
    const rects = laidOutGridRects(frame)
    const curves = ssr()
    curves.setOption(curveLayerOption(option, rects))
    const events = ssr()
    events.setOption(eventLayerOption(option, rects))
    for (const chart of [frame, curves, events]) chart.renderToSVGString()
    const names = drawnTexts(events).filter((box) => box.background)
    const reading = () => drawnTexts(curves).find((box) => box.text.startsWith('●'))
    const covered = () => names.filter((name) => covers(name, reading())).map((name) => name.text)
    const before = reading()
    // The place the library gives the reading is on a name.
    expect(covered()).not.toEqual([])

    keepEndLabelClear(curves, 's-bt', names)
    curves.renderToSVGString()
    expect(covered()).toEqual([])
    // Still beside the curve's end, just below the lowest name it met.
    expect(reading().x).toBe(before.x)
    const lowest = Math.max(...names.filter((name) => covers(name, before)).map((name) => name.y + name.height))
    expect(reading().y).toBeGreaterThan(lowest)
    expect(reading().y).toBeLessThanOrEqual(lowest + 3)
    for (const chart of [frame, curves, events]) chart.dispose()
  })

  it('a reading that covers no name stays where it is', () => {
    const box = { x: 100, y: 100, width: 40, height: 12 }
    expect(clearanceBelow(box, [{ x: 100, y: 20, width: 50, height: 14 }])).toBe(0)
    // Names stacked down their line are passed one after another.
    expect(clearanceBelow({ ...box, y: 30 }, [{ x: 90, y: 22, width: 60, height: 14 }, { x: 95, y: 38, width: 60, height: 14 }])).toBe(54 - 30)
  })
})
