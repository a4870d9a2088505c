import { describe, expect, it } from 'vitest'
import {
  computeChartRor,
  computeRateOfRise,
  hannSmooth,
  medianFilter3,
  medianOf,
  regressionSlopePerMinute,
  smoothCurve,
  twoPointSlopePerMinute,
  typicalSampleInterval,
  weightedMovingAverage,
} from '../../src/chart/rateOfRise.js'

const range = (n, f) => Array.from({ length: n }, (_, i) => f(i))
const steady = (n, step = 1, perMinute = 10, start = 100) => ({
  timex: range(n, (i) => i * step),
  bt: range(n, (i) => start + (perMinute / 60) * i * step),
})
const settings = (over = {}) => ({ deltaSpanSeconds: 15, smoothWindow: 7, live: true, optimalPostRoast: false, ...over })

describe('building blocks', () => {
  it.each([
    [[], 0],
    [[3], 3],
    [[5, 1, 3], 3],
    [[4, 1, 3, 2], 2.5],
  ])('medianOf %j is %d', (list, expected) => {
    expect(medianOf(list)).toBe(expected)
  })

  it.each([
    ['fewer than 3 times', [0, 1], 1],
    ['one second apart', [0, 1, 2, 3], 1],
    ['two seconds apart with a gap', [0, 2, 4, 6, 20], 2],
    ['all times equal', [5, 5, 5, 5], 1],
    ['negative steps ignored', [0, 3, 2, 5, 8], 3],
  ])('typical interval: %s', (_, timex, expected) => {
    expect(typicalSampleInterval(timex)).toBe(expected)
  })

  // The median of the positive steps, by sorting them all: what the interval must always equal.
  const sortedMedianStep = (timex) => {
    const steps = timex.slice(1).map((t, i) => t - timex[i]).filter((d) => d > 0)
    return steps.length === 0 ? 1 : medianOf(steps)
  }
  const randomFrom = (seed) => () => (seed = (seed * 16807) % 2147483647) / 2147483647
  const cumulative = (steps) => steps.reduce((times, d) => [...times, times[times.length - 1] + d], [0])
  it.each([
    ['evenly spaced, odd count', cumulative(range(300, () => 0.05))],
    ['evenly spaced, even count', cumulative(range(301, () => 0.05))],
    ['two spacings alternating', cumulative(range(400, (i) => (i % 2 ? 0.05 : 0.1)))],
    ...[7, 11, 13].flatMap((seed) => {
      const random = randomFrom(seed)
      return [
        [`jittered, even count (${seed})`, cumulative(range(1000, () => 0.04 + random() * 0.02))],
        [`jittered, odd count (${seed})`, cumulative(range(999, () => 0.04 + random() * 0.02))],
      ]
    }),
    ['jittered with gaps and repeats', cumulative(range(1200, (i, random = randomFrom(i + 1)) => (i % 97 === 0 ? 3 : i % 13 === 0 ? 0 : 0.05 + Math.round(random() * 4) / 1000)))],
    ['distinct steps shuffled, even count', cumulative(range(1000, (i) => 0.04 + ((i * 7919) % 1000) / 50000))],
    ['distinct steps shuffled, odd count', cumulative(range(1001, (i) => 0.04 + ((i * 7919) % 1001) / 50000))],
    ['steps growing then shrinking', cumulative([...range(500, (i) => 0.01 * (i + 1)), ...range(500, (i) => 0.01 * (500 - i))])],
    ['a few distinct steps in runs', cumulative(range(2000, (i) => [0.05, 0.051, 0.049, 0.5][Math.floor(i / 37) % 4]))],
  ])('typical interval of a long buffer, %s: the median step', (_, timex) => {
    expect(typicalSampleInterval(timex)).toBe(sortedMedianStep(timex))
  })

  it('median filter removes a single-point spike and averages the ends', () => {
    expect(medianFilter3([1, 2, 50, 4, 5])).toEqual([1.5, 2, 4, 5, 4.5])
    expect(medianFilter3([7, 9])).toEqual([7, 9])
  })

  it('regression slope treats index 0 as 1 and answers 0 out of range', () => {
    const t = [0, 1, 2, 3]
    const v = [0, 1, 2, 3]
    expect(regressionSlopePerMinute(t, v, 2, 0)).toBeCloseTo(60)
    expect(regressionSlopePerMinute(t, v, 2, 4)).toBe(0)
    expect(regressionSlopePerMinute([1, 1, 1], [1, 2, 3], 2, 2)).toBe(0)
  })

  it('two-point slope', () => {
    expect(twoPointSlopePerMinute([0, 30, 60], [100, 105, 110], 2, 2)).toBe(10)
    expect(twoPointSlopePerMinute([0, 30, 60], [100, 105, 110], 3, 2)).toBe(0)
    expect(twoPointSlopePerMinute([0, 0, 0], [1, 2, 3], 2, 2)).toBe(0)
  })

  it('weighted moving average keeps full-window weights near the start and never looks ahead', () => {
    const out = weightedMovingAverage([9, 0, 0, 0, 0, 0], 5)
    expect(out[0]).toBe(9)
    expect(weightedMovingAverage([0, 9], 5)[1]).toBeCloseTo(5)
    expect(weightedMovingAverage([9, 0], 5)[1]).toBeCloseTo(4)
    // A later change leaves every earlier output alone.
    const a = weightedMovingAverage([1, 2, 3, 4, 5], 3)
    const b = weightedMovingAverage([1, 2, 3, 4, 5, 100], 3)
    expect(b.slice(0, 5)).toEqual(a)
    expect(weightedMovingAverage([1, 2, 3], 1)).toEqual([1, 2, 3])
  })

  it('hann smoothing is centred, keeps a line straight and handles short series', () => {
    const line = range(20, (i) => 2 * i)
    const out = hannSmooth(line, 5)
    for (let i = 2; i < 18; i++) expect(out[i]).toBeCloseTo(line[i])
    // A single bump spreads symmetrically around its own point.
    const bump = hannSmooth([0, 0, 0, 0, 8, 0, 0, 0, 0], 5)
    expect(bump[4]).toBeGreaterThan(bump[3])
    expect(bump[3]).toBeCloseTo(bump[5])
    expect(hannSmooth([1, 2, 3], 5)).toHaveLength(3)
    expect(hannSmooth([1, 2, 3], 2)).toEqual([1, 2, 3])
  })

  it('never changes its inputs', () => {
    const timex = range(30, (i) => i)
    const bt = range(30, (i) => 100 + i)
    const copyT = [...timex]
    const copyB = [...bt]
    computeChartRor(timex, bt, settings({ live: false, optimalPostRoast: true }))
    smoothCurve(bt, false, true)
    expect(timex).toEqual(copyT)
    expect(bt).toEqual(copyB)
  })
})

describe('computeChartRor', () => {
  it.each([
    ['empty', [], [], []],
    ['one point', [0], [100], [0]],
    ['two points', [0, 1], [100, 101], [0, 0]],
  ])('%s curve gives zeros', (_, timex, bt, expected) => {
    expect(computeChartRor(timex, bt, settings())).toEqual(expected)
  })

  it.each([
    ['live, trailing average', { live: true, optimalPostRoast: true }],
    ['finished, zero-lag', { live: false, optimalPostRoast: true }],
    ['finished, trailing average', { live: false, optimalPostRoast: false }],
  ])('steady 10 °C/min reads 10 away from the ends (%s)', (_, mode) => {
    const { timex, bt } = steady(300)
    const ror = computeChartRor(timex, bt, settings(mode))
    for (let i = 30; i < 270; i++) expect(ror[i]).toBeCloseTo(10, 6)
  })

  // The slopes one fit at a time, as the chart defines them: the rolling sums must agree.
  const slopesOneByOne = (timex, bt, w) => {
    const filtered = medianFilter3(bt)
    const out = timex.map((_, k) => {
      const slope = regressionSlopePerMinute(timex, filtered, w, k)
      return Number.isFinite(slope) ? slope : twoPointSlopePerMinute(timex, filtered, w, k)
    })
    out[0] = out[1]
    return out.map((v) => Math.max(-80, Math.min(80, Number.isFinite(v) ? v : 0)))
  }
  const noisyRoast = (i, t) => 200 - 100 * Math.exp(-t / 60) + Math.sin(i * 1.7) * 0.4
  it.each([
    ['two hours at 1 s', range(7200, (i) => i), (i, t) => noisyRoast(i, t)],
    ['a full buffer at 20 a second, far from time 0', range(7200, (i) => 5000 + i * 0.05), (i, t) => noisyRoast(i, t - 5000)],
    ['uneven steps', range(400, (i) => i * 0.7 + (i % 3) * 0.2), (i, t) => noisyRoast(i, t)],
    ['gaps of missing readings', range(300, (i) => i), (i, t) => (i % 50 < 3 ? NaN : noisyRoast(i, t))],
    ['a stretch of equal times', range(200, (i) => (i >= 80 && i < 120 ? 80.05 : i + 0.05)), (i, t) => noisyRoast(i, t)],
  ])('the rate of rise over %s matches a fit at each point', (_, timex, shape) => {
    const bt = timex.map((t, i) => shape(i, t))
    const span = 15
    const w = Math.max(1, Math.round(span / typicalSampleInterval(timex)))
    const ror = computeChartRor(timex, bt, settings({ deltaSpanSeconds: span, smoothWindow: 1 }))
    const expected = slopesOneByOne(timex, bt, w)
    for (let k = 0; k < timex.length; k++) expect(Math.abs(ror[k] - expected[k]), `point ${k}`).toBeLessThan(1e-6)
  })

  it('index 0 gets the same value as index 1', () => {
    const { timex, bt } = steady(40)
    const ror = computeChartRor(timex, bt, settings({ smoothWindow: 1 }))
    expect(ror[0]).toBe(ror[1])
  })

  it('a single-point spike in BT leaves the rate of rise untouched', () => {
    const { timex, bt } = steady(200)
    const spiked = [...bt]
    spiked[100] += 60
    const clean = computeChartRor(timex, bt, settings({ smoothWindow: 1 }))
    const withSpike = computeChartRor(timex, spiked, settings({ smoothWindow: 1 }))
    // The median takes the spike's neighbour in its place: under one degree per minute,
    // where the raw spike would swing the slope by tens of degrees per minute.
    for (let i = 0; i < 200; i++) expect(Math.abs(withSpike[i] - clean[i])).toBeLessThan(1)
  })

  it.each([
    ['one second, 15 s span', 1, 15, 15],
    ['two seconds, 15 s span (7.5 rounds up)', 2, 15, 8],
    ['one second, 8 s span', 1, 8, 8],
  ])('window from the sampling step: %s', (_, step, span, w) => {
    // A step in BT shows up exactly w points later as the end of the fit's influence.
    const n = 60
    const timex = range(n, (i) => i * step)
    const bt = range(n, (i) => (i >= 20 ? 200 : 100))
    const ror = computeChartRor(timex, bt, settings({ deltaSpanSeconds: span, smoothWindow: 1 }))
    // The fit at k covers k - w .. k, so the last point that still sees the step is 19 + w.
    expect(ror[19 + w]).not.toBe(0)
    expect(ror[20 + w]).toBe(0)
  })

  it('equal times give a typical interval of 1 s and zero everywhere', () => {
    const ror = computeChartRor([5, 5, 5, 5, 5], [100, 110, 120, 130, 140], settings())
    expect(ror).toEqual([0, 0, 0, 0, 0])
  })

  it.each([
    ['above', 3, 80],
    ['below', -3, -80],
  ])('clamps values %s the limit', (_, perSecond, limit) => {
    const timex = range(60, (i) => i)
    const bt = range(60, (i) => 100 + perSecond * i)
    const ror = computeChartRor(timex, bt, settings())
    expect(ror.every((v) => v === limit)).toBe(true)
  })

  it('non-finite readings become 0, never NaN', () => {
    const { timex, bt } = steady(40)
    bt[10] = NaN
    bt[11] = NaN
    const ror = computeChartRor(timex, bt, settings({ smoothWindow: 1 }))
    expect(ror.every(Number.isFinite)).toBe(true)
  })

  it('uses only the first min(len) points', () => {
    expect(computeChartRor([0, 1, 2, 3, 4], [1, 2, 3], settings())).toHaveLength(3)
  })

  it('live charts never use the zero-lag smoothing, whatever optimalPostRoast says', () => {
    const timex = range(120, (i) => i)
    const bt = range(120, (i) => 100 + (i > 60 ? (i - 60) * 0.5 : 0))
    const live = computeChartRor(timex, bt, settings({ live: true, optimalPostRoast: true }))
    const causal = computeChartRor(timex, bt, settings({ live: true, optimalPostRoast: false }))
    const zeroLag = computeChartRor(timex, bt, settings({ live: false, optimalPostRoast: true }))
    expect(live).toEqual(causal)
    expect(zeroLag).not.toEqual(causal)
  })

  it('the last live value can change when the next point arrives', () => {
    const timex = range(30, (i) => i)
    const bt = range(30, (i) => 100 + i)
    const before = computeChartRor(timex, bt, settings())
    const after = computeChartRor([...timex, 30], [...bt, 200], settings())
    expect(after[29]).not.toBe(before[29])
  })

  it('is the same function under both names', () => {
    expect(computeRateOfRise).toBe(computeChartRor)
  })
})

describe('smoothCurve', () => {
  it('copies fewer than 3 values', () => {
    expect(smoothCurve([1, 2], true, false)).toEqual([1, 2])
  })

  it('uses the trailing average live and the centred window for finished roasts', () => {
    const values = [0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0]
    expect(smoothCurve(values, true, true)).toEqual(weightedMovingAverage(values, 5))
    expect(smoothCurve(values, false, false)).toEqual(weightedMovingAverage(values, 5))
    expect(smoothCurve(values, false, true)).toEqual(hannSmooth(values, 5))
  })

  it('accepts an explicit window', () => {
    const values = range(20, (i) => (i % 2 ? 10 : 0))
    expect(smoothCurve(values, 7, true, false)).toEqual(weightedMovingAverage(values, 7))
  })
})
