import { describe, expect, it } from 'vitest'
import { LiveRateOfRise } from '../../src/chart/liveRateOfRise.js'
import { computeChartRor } from '../../src/chart/rateOfRise.js'

// A roast read at `hz` from `from` seconds, with a probe's noise: n points.
function reading(n, { hz = 20, from = -60, jitter = 0, offset = 0 } = {}) {
  const timex = Array.from({ length: n }, (_, i) => from + i / hz + (jitter ? Math.sin(i * 7.31) * jitter : 0) - offset)
  const bt = timex.map((t, i) => 200 - 110 * Math.exp(-Math.max(t + offset, 0) / 240) + Math.sin(i * 12.9898) * 0.4)
  return { timex, bt }
}
const cut = ({ timex, bt }, n) => ({ timex: timex.slice(0, n), bt: bt.slice(0, n) })
const withValues = ({ timex, bt }, change) => ({ timex, bt: bt.map((v, i) => change(v, i)) })
const live = { deltaSpanSeconds: 15, smoothWindow: 1, live: true, optimalPostRoast: false }

// Each case: the curves of successive refreshes, with the settings of each.
const long = reading(6000)
const jittery = reading(3000, { jitter: 0.004 })
const cases = [
  ['a curve growing a second and a sample at a time', [40, 60, 61, 62, 300, 320, 3000, 3018, 6000].map((n) => [cut(long, n), live])],
  ['smoothed, growing', [500, 520, 521, 2000, 2018].map((n) => [cut(long, n), { ...live, smoothWindow: 7 }])],
  [
    'the smoothing and the span changed between refreshes',
    [
      [cut(long, 2000), live],
      [cut(long, 2018), { ...live, smoothWindow: 5 }],
      [cut(long, 2036), { ...live, smoothWindow: 5, deltaSpanSeconds: 30 }],
      [cut(long, 2054), { ...live, smoothWindow: 1, deltaSpanSeconds: 30 }],
      [cut(long, 2072), { ...live, smoothWindow: 9, live: false, optimalPostRoast: true }],
      [cut(long, 2090), { ...live, smoothWindow: 9 }],
      [cut(long, 2108), { ...live, smoothWindow: 9, live: false, optimalPostRoast: false }],
    ],
  ],
  [
    'a feed that restarts, reading twice a second: shorter, then growing from its new start',
    [
      [cut(long, 3000), live],
      [cut(reading(2000, { from: 0, hz: 2 }), 500), live],
      [cut(reading(2000, { from: 0, hz: 2 }), 518), live],
      [cut(long, 40), live],
      [cut(long, 2), live],
      [cut(long, 60), live],
    ],
  ],
  [
    'probe dropouts (NaN and null) that come, go and move',
    [
      [withValues(cut(long, 1000), (v, i) => (i >= 400 && i < 430 ? NaN : v)), live],
      [withValues(cut(long, 1018), (v, i) => (i >= 400 && i < 430 ? NaN : i === 1010 ? null : v)), live],
      [withValues(cut(long, 1036), (v, i) => (i === 1010 || i === 1011 ? null : v)), live],
      [withValues(cut(long, 1054), (v, i) => (i === 1011 ? 0 : i === 1035 ? null : v)), { ...live, smoothWindow: 3 }],
      [withValues(cut(long, 1072), (v, i) => (i === 1011 ? 0 : i >= 1060 ? null : v)), { ...live, smoothWindow: 3 }],
    ],
  ],
  [
    'uneven steps whose median moves, changing the slope span',
    [
      [cut(jittery, 1000), live],
      [{ timex: [...jittery.timex.slice(0, 1000), ...Array.from({ length: 1200 }, (_, i) => jittery.timex[999] + (i + 1) * 0.1)], bt: jittery.bt.slice(0, 2200) }, live],
      [{ timex: [...jittery.timex.slice(0, 1000), ...Array.from({ length: 1300 }, (_, i) => jittery.timex[999] + (i + 1) * 0.1)], bt: jittery.bt.slice(0, 2300) }, live],
    ],
  ],
  [
    'the charge moves every time by its offset',
    [[cut(long, 2000), live], [cut(reading(6000, { offset: 37.3 }), 2018), live], [cut(reading(6000, { offset: 37.3 }), 2036), live]],
  ],
  [
    'more times than temperatures, and times that stand still or fall back',
    [
      [{ timex: long.timex.slice(0, 900), bt: long.bt.slice(0, 880) }, live],
      [{ timex: [...long.timex.slice(0, 900), long.timex[899], long.timex[899], long.timex[700]], bt: long.bt.slice(0, 903) }, live],
      [{ timex: [...long.timex.slice(0, 900), long.timex[899], long.timex[899], long.timex[700], NaN, 999], bt: long.bt.slice(0, 905) }, live],
    ],
  ],
]

describe('the live chart rate of rise, refreshed from where the curve changed', () => {
  it.each(cases)('%s: the values of the whole computation at every refresh', (_, refreshes) => {
    const ror = new LiveRateOfRise()
    refreshes.forEach(([{ timex, bt }, settings], step) => {
      expect([step, Array.from(ror.compute(timex, bt, settings))]).toEqual([step, Array.from(computeChartRor(timex, bt, settings))])
    })
  })
})
