// The live chart's smoothed temperature curves, refreshed from a curve that mostly only grows: the
// same values as smoothCurve on the whole curve, computed again only from where the new values
// differ from the last ones, into storage kept from one refresh to the next. Live, the smoothing is
// a trailing weighted mean: a point's smoothed value depends on that point and those before it, so
// everything before the first changed value stays as it was. The centred smoothing of finished
// roasts looks ahead and is left to smoothCurve.
import { DISPLAY_SMOOTH_WINDOW, smoothCurve, weightedMovingAverageInto } from './rateOfRise.js'

const sameValue = (a, b) => a === b || (a !== a && b !== b)

export class LiveSmoothing {
  // The values of the last curve, as they came (a null weighs as 0 in the mean, as it did there).
  #values = []
  #out = new Float64Array(0)

  /** smoothCurve(values, live, optimalPostRoast), as an array of its values (a view kept until the next call). */
  smooth(values, live = true, optimalPostRoast = false) {
    const n = values.length
    if (n < 3 || (!live && optimalPostRoast)) {
      this.#values = []
      return smoothCurve(values, live, optimalPostRoast)
    }
    const kept = this.#values
    const upTo = Math.min(n, kept.length)
    let same = 0
    while (same < upTo && sameValue(values[same], kept[same])) same++
    for (let i = same; i < n; i++) kept[i] = values[i]
    kept.length = n
    if (this.#out.length < n) {
      const grown = new Float64Array(Math.max(n, Math.ceil(this.#out.length * 1.5)))
      grown.set(this.#out.subarray(0, same))
      this.#out = grown
    }
    weightedMovingAverageInto(values, n, DISPLAY_SMOOTH_WINDOW, this.#out, same)
    return this.#out.subarray(0, n)
  }
}
