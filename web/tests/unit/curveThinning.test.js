import { LineChart } from 'echarts/charts'
import { GridComponent } from 'echarts/components'
import { init, use } from 'echarts/core'
import { SVGRenderer } from 'echarts/renderers'
import { describe, expect, it } from 'vitest'
import { CurveThinner, lttbFrameSize } from '../../src/chart/curveThinning.js'
import { sampledAxisSize } from '../../src/chart/pinnedGrids.js'

use([SVGRenderer, LineChart, GridComponent])

// The points the library draws of a curve handed to it with its largest-triangle sampling on, as
// the live chart's curve series are, on a plot `width` pixels wide; and the axis length it thinned
// for, in device pixels.
function libraryDrawn(points, width, devicePixelRatio = 1) {
  const chart = init(null, null, { renderer: 'svg', ssr: true, width: width + 126, height: 400, devicePixelRatio })
  try {
    chart.setOption({
      animation: false,
      grid: { left: 56, right: 70, top: 20, bottom: 30 },
      xAxis: { type: 'value', min: 0, max: 780 },
      yAxis: { type: 'value', min: 0, max: 240 },
      series: [{ type: 'line', sampling: 'lttb', data: points, dimensions: ['time', 'value'], encode: { x: 0, y: 1 }, showSymbol: false }],
    })
    const data = chart.getModel().getSeriesByIndex(0).getData()
    const drawn = []
    for (let i = 0; i < data.count(); i++) drawn.push(data.get('time', i), data.get('value', i))
    return { drawn, size: sampledAxisSize(chart) }
  } finally {
    chart.dispose()
  }
}

const flat = (values, times = values.map((_, i) => i * 0.05)) => Float64Array.from(values.flatMap((v, i) => [times[i], v]))
const noise = (i) => Math.sin(i * 12.9898) * 0.7
const roast = (n, from = 0) => Array.from({ length: n }, (_, k) => 200 - 110 * Math.exp(-(from + k) / 4800) + noise(from + k))
const withGaps = (values, isGap) => values.map((v, i) => (isGap(i) ? NaN : v))
// Plain arrays with NaN compare by value in toEqual.
const asArray = (points) => Array.from(points)

describe('the live chart thins a curve as the chart library would', () => {
  const cases = [
    ['a 13-minute roast at 20 Hz', roast(15600), 1314, 1, true],
    ['the same on a screen of two device pixels a pixel', roast(15600), 1314, 2, true],
    ['the first minute, fewer points than pixels', roast(1200), 1314, 1, false],
    ['a curve at two and a half points a pixel', roast(3280), 1314, 1, true],
    ['a curve at three points a pixel', roast(3942), 1314, 1, true],
    ['a rate of rise beginning with gaps', withGaps(roast(9000), (i) => i < 300), 1314, 1, true],
    ['a curve broken by gaps of every length', withGaps(roast(12000), (i) => i % 997 < (i % 7) * 3 || (i > 5000 && i < 5400)), 900, 1, true],
    ['a curve with a gap in every bucket, thinned to as many points as it had', withGaps(roast(3000), (i) => i % 2 === 1), 1314, 1, false],
    ['a flat curve (every triangle alike)', new Array(8000).fill(180), 1314, 1, true],
    ['eleven points on a five-pixel plot', roast(11), 5, 1, true],
    ['ten points on a three-pixel plot (too few to thin)', roast(10), 3, 1, false],
    ['a curve of nothing but gaps', new Array(5000).fill(NaN), 1314, 1, true],
  ]
  it.each(cases)('%s', (_, values, width, dpr, thinned) => {
    const points = flat(values)
    const library = libraryDrawn(points, width, dpr)
    const ours = new CurveThinner().thin('s-bt', points, library.size)
    expect(ours.length < points.length).toBe(thinned)
    expect(asArray(libraryDrawn(ours, width, dpr).drawn)).toEqual(asArray(library.drawn))
    expect(asArray(ours)).toEqual(asArray(library.drawn))
  })

  it('keeps the thinned points of earlier refreshes only where the new curve leaves them as they were', () => {
    const width = 1314
    const size = libraryDrawn(flat(roast(20)), width).size
    const thinner = new CurveThinner()
    let values = roast(3000)
    const steps = [
      ['the curve grows a second', () => values.concat(roast(20, values.length))],
      ['and a few samples', () => values.concat(roast(3, values.length))],
      ['and a probe spike, which moves the average the last buckets were picked against', () => values.concat([260, 255, 250, 258, 262])],
      ['and a drop a sample later', () => values.concat(roast(1, values.length), [20, 25, 22, 18])],
      ['a rate of rise whose early values change', () => values.map((v, i) => (i > 1400 && i < 1500 ? v + 0.5 : v))],
      ['a value in the last bucket changes', () => values.map((v, i) => (i === values.length - 2 ? v - 3 : v))],
      ['a gap comes and goes', () => withGaps(values, (i) => i > 2000 && i < 2017)],
      ['the curve grows past the next bucket size', () => values.concat(roast(2000, values.length))],
      ['the first point changes', () => [values[0] + 1, ...values.slice(1)]],
      ['the curve is cut short (a restarted feed)', () => roast(2500, 40)],
      ['and grows again by minutes', () => values.concat(roast(9000, values.length))],
    ]
    for (const [step, next] of steps) {
      values = next()
      const points = flat(values)
      const expected = asArray(libraryDrawn(points, width).drawn)
      expect([step, asArray(thinner.thin('s-ror', points, size))]).toEqual([step, expected])
    }
  })

  it.each([
    [10, 1, 0],
    [11, 5, 2],
    [1900, 1314, 0],
    [2000, 1314, 2],
    [2000, 800, 3],
    [15600, 1314, 12],
    [15600, 2628, 6],
    [15600, 0, 0],
    [15600, NaN, 0],
  ])('%i points on %f device pixels: buckets of %i', (count, size, frameSize) => {
    expect(lttbFrameSize(count, size)).toBe(frameSize)
  })
})
