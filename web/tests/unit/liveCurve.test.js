import { describe, expect, it } from 'vitest'
import { buildLiveCurve, fillLiveCurve } from '../../src/modules/live/liveCurve.js'

const sample = (elapsedSeconds, rorCPerMin) => ({ elapsedSeconds, btC: 150 + elapsedSeconds, etC: 200, rorCPerMin, gasPct: null, fanPct: 40, drumRpm: undefined })

describe('the live curve', () => {
  it.each([
    ['no rate of rise yet (null)', null, NaN],
    ['a rate of rise left out', undefined, NaN],
    ['a rate of rise', 12.5, 12.5],
  ])('holds numbers only: %s', (_case, ror, shown) => {
    const curve = buildLiveCurve([sample(0, ror), sample(1, 3), sample(2, ror)], 0)
    for (const [key, values] of Object.entries(curve)) {
      expect(values, key).toHaveLength(3)
      for (const value of values) expect(typeof value, key).toBe('number')
    }
    expect(curve.ror).toEqual([shown, 3, shown])
    expect(curve.gas).toEqual([0, 0, 0])
  })

  it('is written again into the same arrays, cut to the new length', () => {
    const curve = buildLiveCurve([sample(0, 1), sample(1, 2), sample(2, null)], 0)
    const arrays = Object.values(curve)
    fillLiveCurve([sample(5, null), sample(6, 4)], 0, curve)
    expect(Object.values(curve).every((values, i) => values === arrays[i])).toBe(true)
    expect(curve.timex).toEqual([5, 6])
    expect(curve.ror).toEqual([NaN, 4])
  })
})
