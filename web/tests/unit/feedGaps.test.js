import { describe, expect, it } from 'vitest'
import { curveFromSamples, eventMarks } from '../../src/chart/referenceCurve.js'
import { buildLiveCurve } from '../../src/modules/live/liveCurve.js'
import { turningPoint } from '../../src/modules/roasts/roastDetail.js'

// A roast whose feed stopped at 27 s, while the beans were still cooling after the charge, and came
// back at 55 s with the beans already rising: the real turning point fell in the gap.
const roast = [
  ...Array.from({ length: 28 }, (_, t) => ({ t, bt: 200 - 3 * t })),
  ...Array.from({ length: 200 }, (_, k) => ({ t: 55 + k, bt: 125 + k * 0.4 })),
]
const drawnAcross = (curve, from, to) => {
  const i = curve.timex.indexOf(from)
  return curve.timex[i + 1] === to && Number.isFinite(curve.bt[i]) && Number.isFinite(curve.bt[i + 1])
}

describe('a gap in the feed', () => {
  it('is drawn as a gap on the live chart and on a stored curve, and nowhere else', () => {
    const live = buildLiveCurve(roast.map((s) => ({ elapsedSeconds: s.t, btC: s.bt, etC: s.bt + 20, rorCPerMin: 0 })), 0)
    const stored = curveFromSamples(roast)
    for (const curve of [live, stored]) {
      expect(drawnAcross(curve, 27, 55)).toBe(false)
      const i = curve.timex.indexOf(27)
      expect(curve.bt[i + 1]).toBeNaN()
      expect(curve.timex[i + 2]).toBe(55)
      // Steady seconds are drawn as a line.
      expect(drawnAcross(curve, 55, 56)).toBe(true)
      expect(curve.bt.filter((v) => Number.isNaN(v))).toHaveLength(1)
    }
  })

  it('gives no turning point from its edge, while a turning point the feed saw is kept', () => {
    expect(turningPoint(roast)).toBeNull()
    const seen = [...Array.from({ length: 40 }, (_, t) => ({ t, bt: 200 - 3 * t })), ...Array.from({ length: 200 }, (_, k) => ({ t: 40 + k, bt: 83.4 + k * 0.4 }))]
    expect(turningPoint(seen)).toEqual({ t: 39, bt: 83 })
  })

  it('puts no event dot on the edge of a gap when the event was marked inside it', () => {
    const curve = curveFromSamples(roast)
    const events = [{ type: 'dryEnd', time_seconds: 30 }, { type: 'dryEnd', time_seconds: 52 }, { type: 'firstCrackStart', time_seconds: 120 }]
    const { markers, dots } = eventMarks(curve, events, (type) => type, {})
    expect(markers).toHaveLength(3)
    expect(dots.map((dot) => dot.x)).toEqual([120])
  })
})
