import { describe, expect, it } from 'vitest'
import { LiveSmoothing } from '../../src/chart/liveSmoothing.js'
import { smoothCurve } from '../../src/chart/rateOfRise.js'

// A probe's reading of a roast: n values with a little noise.
const reading = (n, from = 0) => Array.from({ length: n }, (_, i) => 200 - 110 * Math.exp(-(i + from) / 4800) + Math.sin((i + from) * 12.9898) * 0.4)
const long = reading(6000)
const cut = (values, n) => values.slice(0, n)
const changed = (values, change) => values.map((v, i) => change(v, i))
const live = [true, false]

// Each case: the values of successive refreshes, with the live and optimal-post-roast flags of each.
const cases = [
  ['a curve growing a second and a sample at a time', [1, 2, 3, 4, 5, 6, 40, 41, 60, 3000, 3018, 6000].map((n) => [cut(long, n), ...live])],
  [
    'a value in the middle changed, and the curve cut short then growing again',
    [
      [cut(long, 3000), ...live],
      [changed(cut(long, 3018), (v, i) => (i === 1500 ? v + 3 : v)), ...live],
      [cut(long, 3036), ...live],
      [cut(long, 200), ...live],
      [cut(long, 2), ...live],
      [cut(long, 218), ...live],
    ],
  ],
  [
    'a feed that restarts from other values',
    [[cut(long, 3000), ...live], [reading(500, 9000), ...live], [reading(518, 9000), ...live]],
  ],
  [
    'probe dropouts (NaN, null and missing values) that come, go and move',
    [
      [changed(cut(long, 1000), (v, i) => (i >= 400 && i < 430 ? NaN : v)), ...live],
      [changed(cut(long, 1018), (v, i) => (i >= 400 && i < 430 ? NaN : i === 1010 ? null : v)), ...live],
      [changed(cut(long, 1036), (v, i) => (i === 1010 || i === 1011 ? null : i === 1020 ? undefined : v)), ...live],
      [changed(cut(long, 1054), (v, i) => (i === 1011 ? 0 : v)), ...live],
    ],
  ],
  [
    'a finished roast smoothed centred in between, then live again',
    [
      [cut(long, 2000), ...live],
      [cut(long, 2018), false, true],
      [cut(long, 2036), false, false],
      [cut(long, 2054), ...live],
    ],
  ],
]

describe('the live chart temperature smoothing, refreshed from where the curve changed', () => {
  it.each(cases)('%s: the values of the whole smoothing at every refresh', (_, refreshes) => {
    const smoothing = new LiveSmoothing()
    refreshes.forEach(([values, isLive, optimalPostRoast], step) => {
      expect([step, Array.from(smoothing.smooth(values, isLive, optimalPostRoast))]).toEqual([
        step,
        Array.from(smoothCurve(values, isLive, optimalPostRoast)),
      ])
    })
  })
})
