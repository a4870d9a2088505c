// The live chart thins its long curves itself, the way the charting library's largest-triangle
// sampling (`sampling: 'lttb'`) would, and keeps the thinned part of the last refresh that the new
// points cannot change. Given the thinned points, the library has nothing left to thin and draws
// them as they are: the same points it would have picked from the whole curve, without copying,
// cloning and walking the whole curve again on every refresh.
//
// The library's choice, rebuilt here step for step (every figure computed in the same order, so the
// same point wins every bucket): with `count` points on an axis `size` device pixels long it thins
// when count > 10 and round(count / size) > 1, in buckets of that many points, the first bucket
// starting at the second point. In each bucket it keeps the point making the largest triangle with
// the point kept before and the average of the next bucket (positions taken as point indices), and
// a bucket holding some gaps (NaN values) also keeps its first gap; the first and last points are
// always kept.

/** The bucket size the library thins `count` points to on an axis of `size` device pixels; 0: none. */
export function lttbFrameSize(count, size) {
  if (!(count > 10)) return 0
  const rate = Math.round(count / size)
  if (!(Number.isFinite(rate) && rate > 1)) return 0
  // The library hands its sampler the reciprocal and takes it back.
  return Math.floor(1 / (1 / rate))
}

const sameValue = (a, b) => a === b || (a !== a && b !== b)

/** The thinning of one series across refreshes: the points it kept and the values it kept them from. */
class SeriesThinning {
  frameSize = 0
  // The values of the last refresh, and how many of them there were.
  values = new Float64Array(0)
  count = 0
  // The indices of the points kept, and where each bucket's picks begin among them.
  picks = [0]
  bucketStarts = []

  /** The indices of the points of `points` (flat: time, value, ...) the library would keep. */
  pick(points, frameSize) {
    const len = points.length >> 1
    // A bucket's picks depend on the values from its own start to the end of the next bucket, and
    // on the pick before it: the buckets lying wholly before the first value that changed (and
    // before the end of the last refresh's points) are picked as they were.
    let same = 0
    if (frameSize === this.frameSize) {
      const upTo = Math.min(len, this.count)
      while (same < upTo && sameValue(points[2 * same + 1], this.values[same])) same++
    }
    const kept = Math.min(this.bucketStarts.length, Math.max(0, Math.floor((same - 1 - 2 * frameSize) / frameSize) + 1))
    // Cut back to the first bucket picked again (with all kept, to before the last point).
    const cut = kept < this.bucketStarts.length ? this.bucketStarts[kept] : this.picks.length - 1
    this.picks.length = Math.max(1, cut)
    this.picks[0] = 0
    this.bucketStarts.length = kept
    this.#pickFrom(points, len, frameSize, kept)
    this.#remember(points, len, same, frameSize)
    return this.picks
  }

  #pickFrom(points, len, frameSize, firstBucket) {
    const picks = this.picks
    const starts = this.bucketStarts
    let current = picks[picks.length - 1]
    let bucket = firstBucket
    for (let i = 1 + bucket * frameSize; i < len - 1; i += frameSize, bucket++) {
      starts[bucket] = picks.length
      const nextFrameStart = Math.min(i + frameSize, len - 1)
      const nextFrameEnd = Math.min(i + frameSize * 2, len)
      const avgX = (nextFrameEnd + nextFrameStart) / 2
      let avgY = 0
      for (let idx = nextFrameStart; idx < nextFrameEnd; idx++) {
        const y = points[2 * idx + 1]
        if (isNaN(y)) continue
        avgY += y
      }
      avgY /= nextFrameEnd - nextFrameStart
      const frameEnd = Math.min(i + frameSize, len)
      const pointAX = i - 1
      const pointAY = points[2 * current + 1]
      let maxArea = -1
      let next = i
      let firstNaN = -1
      let nanCount = 0
      for (let idx = i; idx < frameEnd; idx++) {
        const y = points[2 * idx + 1]
        if (isNaN(y)) {
          nanCount++
          if (firstNaN < 0) firstNaN = idx
          continue
        }
        const area = Math.abs((pointAX - avgX) * (y - pointAY) - (pointAX - idx) * (avgY - pointAY))
        if (area > maxArea) {
          maxArea = area
          next = idx
        }
      }
      if (nanCount > 0 && nanCount < frameEnd - i) {
        picks.push(Math.min(firstNaN, next))
        next = Math.max(firstNaN, next)
      }
      picks.push(next)
      current = next
    }
    starts.length = bucket
    picks.push(len - 1)
  }

  #remember(points, len, same, frameSize) {
    if (this.values.length < len) {
      const grown = new Float64Array(Math.max(len, Math.ceil(this.values.length * 1.5)))
      grown.set(this.values.subarray(0, same))
      this.values = grown
    }
    for (let i = same; i < len; i++) this.values[i] = points[2 * i + 1]
    this.count = len
    this.frameSize = frameSize
  }
}

/**
 * The thinning of a chart's series by key, kept from one refresh to the next. `take(key, length)`
 * gives the array to write the thinned points into (a PointBuffers' take, or a new array).
 */
export class CurveThinner {
  #series = new Map()
  #take

  constructor(take = (_key, length) => new Float64Array(length)) {
    this.#take = take
  }

  /**
   * The points (flat: time, value, ...) the library would draw of `points` on an axis of `size`
   * device pixels: `points` itself when it would draw them all, or when the thinned points would
   * still be many enough for it to thin them once more (which it would not have done to the whole).
   */
  thin(key, points, size) {
    const frameSize = lttbFrameSize(points.length >> 1, size)
    if (frameSize === 0) {
      this.#series.delete(key)
      return points
    }
    let series = this.#series.get(key)
    if (!series) {
      series = new SeriesThinning()
      this.#series.set(key, series)
    }
    const picks = series.pick(points, frameSize)
    if (lttbFrameSize(picks.length, size) !== 0) return points
    const out = this.#take(key, 2 * picks.length)
    for (let p = 0; p < picks.length; p++) {
      out[2 * p] = points[2 * picks[p]]
      out[2 * p + 1] = points[2 * picks[p] + 1]
    }
    return out
  }
}
