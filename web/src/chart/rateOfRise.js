// The roast chart draws its own rate of rise from the bean-temperature curve it shows (never the
// value a live sample carries) and may smooth the displayed BT and ET. Every function here is pure:
// inputs are plain arrays of numbers and are never changed; results are new arrays.
//
// Two smoothing modes: a trailing weighted moving average that looks at no later point (the live
// chart: the newest value must not wait for the future) and a centred Hann window (finished roasts
// with the optimal post-roast curves switched on: no lag, since the whole curve is known).

export const ROR_LIMIT_C_PER_MIN = 80
export const DISPLAY_SMOOTH_WINDOW = 5

/** Median of a list: 0 when empty, the mean of the two middle values for an even count. */
export function medianOf(list) {
  const n = list.length
  if (n === 0) return 0
  // A typed array sorts numerically without calling back into script: several times faster on
  // the thousands of steps of a long live buffer.
  const sorted = Float64Array.from(list).sort()
  const mid = n >> 1
  return n % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2
}

/**
 * The k-th smallest of `values` (a typed array without NaN, rearranged in place): a selection in
 * linear time where a sort of the whole list takes n log n, which on the live chart ran for every
 * refresh over every step of the buffer. Runs of equal values, as in evenly spaced times, are put
 * aside at once by a three-way split, so they cost no more than distinct ones.
 */
function selectInPlace(values, k) {
  let lo = 0
  let hi = values.length - 1
  for (let rounds = 0; lo < hi; rounds++) {
    // An unlucky run of splits: a sort of what is left bounds the cost.
    if (rounds > 64) return values.subarray(lo, hi + 1).sort()[k - lo]
    const a = values[lo]
    const b = values[(lo + hi) >> 1]
    const c = values[hi]
    const pivot = a < b ? (b < c ? b : a < c ? c : a) : a < c ? a : b < c ? c : b
    let lt = lo
    let gt = hi
    let i = lo
    while (i <= gt) {
      const v = values[i]
      if (v < pivot) {
        values[i++] = values[lt]
        values[lt++] = v
      } else if (v > pivot) {
        values[i] = values[gt]
        values[gt--] = v
      } else i++
    }
    if (k < lt) hi = lt - 1
    else if (k > gt) lo = gt + 1
    else return pivot
  }
  return values[k]
}

/** The usual spacing of the time axis in seconds; 1 when it cannot be told. */
export function typicalSampleInterval(timex) {
  if (timex.length < 3) return 1
  const steps = new Float64Array(timex.length - 1)
  let count = 0
  for (let i = 1; i < timex.length; i++) {
    const d = timex[i] - timex[i - 1]
    if (d > 0) steps[count++] = d
  }
  if (count === 0) return 1
  // The median of the positive steps, as medianOf gives it.
  const positive = steps.subarray(0, count)
  const mid = count >> 1
  const upper = selectInPlace(positive, mid)
  let median = upper
  if (count % 2 === 0) {
    // Everything before the middle is now no larger than it: the lower middle is their largest.
    let lower = positive[0]
    for (let i = 1; i < mid; i++) if (positive[i] > lower) lower = positive[i]
    median = (lower + upper) / 2
  }
  return median > 0 ? median : 1
}

// Plain comparisons, no swap through an array: the live chart filters each refresh's new points
// with it, and every swapped pair was an array of garbage.
function median3(a, b, c) {
  const low = a > b ? b : a
  let high = a > b ? a : b
  if (high > c) high = c
  return low > high ? low : high
}

/** Running median of 3: a single-point spike from a flaky probe never reaches the slope. */
export function medianFilter3(values) {
  const n = values.length
  if (n < 3) return Array.from(values)
  const out = new Array(n)
  medianFilter3Into(values, n, out, 0)
  return out
}

/** medianFilter3 of the first n (at least 3) values, written into out from index `from` on. */
export function medianFilter3Into(values, n, out, from) {
  for (let i = Math.max(0, from); i < n; i++) {
    if (i === 0) out[0] = (values[0] + values[1]) / 2
    else if (i === n - 1) out[n - 1] = (values[n - 2] + values[n - 1]) / 2
    else out[i] = median3(values[i - 1], values[i], values[i + 1])
  }
}

/** Least-squares slope (per minute) of the points max(0, k - w) .. k. */
export function regressionSlopePerMinute(timex, values, w, k) {
  if (k === 0) k = 1
  const m = Math.min(timex.length, values.length)
  if (!(k > 0) || k >= m) return 0
  const start = Math.max(0, k - w)
  const count = k - start + 1
  if (count < 2) return 0
  // Times are taken from the window's first, so equal times give exactly no spread (a mean of
  // rounded large times would leave a trace that turns into a wild slope).
  const origin = timex[start]
  let sumT = 0
  let sumV = 0
  for (let i = start; i <= k; i++) {
    sumT += timex[i] - origin
    sumV += values[i]
  }
  const meanT = sumT / count
  const meanV = sumV / count
  let num = 0
  let den = 0
  for (let i = start; i <= k; i++) {
    const dt = timex[i] - origin - meanT
    num += dt * (values[i] - meanV)
    den += dt * dt
  }
  return den === 0 ? 0 : (num / den) * 60
}

/** Slope (per minute) between the points k - w and k. */
export function twoPointSlopePerMinute(timex, values, w, k) {
  const j = k - w
  if (j < 0 || k >= values.length) return 0
  const minutes = (timex[k] - timex[j]) / 60
  if (minutes === 0) return 0
  return (values[k] - values[j]) / minutes
}

/**
 * Trailing weighted mean: point k weighs w, the oldest point of a full window 1. Near the start the
 * points that remain keep the weights they would have in a full window.
 */
export function weightedMovingAverage(values, w) {
  const n = values.length
  if (w <= 1 || n < 2) return Array.from(values)
  const out = new Array(n)
  weightedMovingAverageInto(values, n, w, out, 0)
  return out
}

/** weightedMovingAverage of the first n values (w > 1), written into out from index `from` on. */
export function weightedMovingAverageInto(values, n, w, out, from) {
  for (let k = Math.max(0, from); k < n; k++) {
    const first = Math.max(0, k - w + 1)
    let sum = 0
    let weights = 0
    for (let j = first; j <= k; j++) {
      const weight = w - (k - j)
      sum += weight * values[j]
      weights += weight
    }
    out[k] = sum / weights
  }
}

const hannCache = new Map()

function hannWeights(w) {
  let weights = hannCache.get(w)
  if (!weights) {
    weights = new Array(w)
    let total = 0
    for (let j = 0; j < w; j++) {
      weights[j] = 0.5 - 0.5 * Math.cos((2 * Math.PI * j) / (w - 1))
      total += weights[j]
    }
    for (let j = 0; j < w; j++) weights[j] /= total
    hannCache.set(w, weights)
  }
  return weights
}

/** Centred Hann-window smoothing with mirrored ends (no lag; uses later points). */
export function hannSmooth(values, w) {
  const n = values.length
  if (w <= 2 || n < 2) return Array.from(values)
  const padded = []
  for (let i = w - 1; i >= 1; i--) padded.push(values[Math.min(i, n - 1)])
  for (let i = 0; i < n; i++) padded.push(values[i])
  for (let i = n - 2; i >= n - w; i--) padded.push(values[Math.max(i, 0)])
  const h = hannWeights(w)
  const offset = Math.floor(w / 2)
  const available = padded.length - w + 1 - offset
  if (available < n) return Array.from(values)
  const out = new Array(n)
  for (let i = 0; i < n; i++) {
    const d = i + offset
    let sum = 0
    for (let j = 0; j < w; j++) sum += h[j] * padded[d + j]
    out[i] = sum
  }
  return out
}

/**
 * regressionSlopePerMinute at every point, falling back to twoPointSlopePerMinute where the fit has
 * no finite answer, in one pass: the window's sums slide along instead of being summed afresh at
 * each point, so a two-hour buffer at 20 samples a second (a 300-point window) costs no more per
 * point than a short one. The sums are taken about an origin inside the window and rebuilt from
 * scratch every `w` points, so they neither drift nor lose digits to large times.
 */
function rollingSlopesPerMinute(times, values, w) {
  const n = times.length
  const out = new Array(n)
  rollingSlopesInto(times, values, n, w, out, 1)
  return out
}

/**
 * The sums start afresh at k = 1 and then every w + 1 points: the slope at k depends only on the
 * points up to k. The first such k at or before `index`, where a run of rollingSlopesInto may
 * start and give the same slopes as a run from the start.
 */
export function slopeRestartAtOrBefore(index, w) {
  return index <= 1 ? 1 : 1 + Math.floor((index - 1) / (w + 1)) * (w + 1)
}

// The sums of a least-squares fit over a window of points, relative to the window's first point
// when the sums were last rebuilt. They live on an object of their own: kept in variables that a
// helper closure changes, every new sum was a new heap number, some 40 KB of garbage on each live
// refresh.
class FitSums {
  t0 = 0
  v0 = 0
  st = 0
  sv = 0
  stt = 0
  stv = 0
  // Points in the sums that are not finite: the fit over them has no answer.
  badTimes = 0
  badValues = 0

  restart(t0, v0) {
    this.t0 = t0
    this.v0 = v0
    this.st = this.sv = this.stt = this.stv = 0
    this.badTimes = this.badValues = 0
  }

  /** Adds (sign 1) or takes out (sign -1) the point (t, v). */
  include(t, v, sign) {
    if (!Number.isFinite(t)) {
      this.badTimes += sign
      return
    }
    const dt = t - this.t0
    this.st += sign * dt
    this.stt += sign * dt * dt
    if (!Number.isFinite(v)) {
      this.badValues += sign
      return
    }
    const dv = v - this.v0
    this.sv += sign * dv
    this.stv += sign * dt * dv
  }
}

/**
 * rollingSlopesPerMinute over the first n points, written into out from `fromK` on (1, or a
 * point slopeRestartAtOrBefore gives); out[0] copies out[1] when the run starts at 1.
 */
export function rollingSlopesInto(times, values, n, w, out, fromK) {
  const sums = new FitSums()
  let first = 0
  // A run starts with a rebuild of the sums.
  let sinceRebuild = w
  for (let k = fromK; k < n; k++) {
    const from = Math.max(0, k - w)
    if (sinceRebuild >= w) {
      sums.restart(Number.isFinite(times[from]) ? times[from] : 0, Number.isFinite(values[from]) ? values[from] : 0)
      for (let i = from; i <= k; i++) sums.include(times[i], values[i], 1)
      sinceRebuild = 0
    } else {
      sums.include(times[k], values[k], 1)
      for (let i = first; i < from; i++) sums.include(times[i], values[i], -1)
      sinceRebuild += 1
    }
    first = from
    const count = k - from + 1
    const { st, sv, stt, stv } = sums
    const den = stt - (st * st) / count
    let slope
    if (sums.badTimes > 0) slope = NaN
    // Equal times: no slope (a sum of rounded differences may leave a trace instead of 0).
    else if (!(den > stt * 1e-12)) slope = 0
    else if (sums.badValues > 0) slope = NaN
    else slope = ((stv - (st * sv) / count) / den) * 60
    out[k] = Number.isFinite(slope) ? slope : twoPointSlopePerMinute(times, values, w, k)
  }
  if (fromK <= 1) out[0] = out[1]
}

export function clampRor(value) {
  if (!Number.isFinite(value)) return 0
  if (value > ROR_LIMIT_C_PER_MIN) return ROR_LIMIT_C_PER_MIN
  if (value < -ROR_LIMIT_C_PER_MIN) return -ROR_LIMIT_C_PER_MIN
  return value
}

/**
 * Rate of rise in °C per minute, one value per point of the first min(len timex, len bt) points.
 * settings: { deltaSpanSeconds, smoothWindow, live, optimalPostRoast }.
 */
export function computeChartRor(timex, bt, settings = {}) {
  const n = Math.min(timex.length, bt.length)
  if (n < 3) return new Array(n).fill(0)
  const { deltaSpanSeconds = 15, smoothWindow = 1, live = true, optimalPostRoast = false } = settings
  const dt = typicalSampleInterval(timex)
  // Math.round rounds halves up, as the span in points wants (7.5 points becomes 8).
  const w = Math.max(1, Math.round(deltaSpanSeconds / dt))
  const times = timex.length === n ? timex : timex.slice(0, n)
  const filtered = medianFilter3(bt.length === n ? bt : bt.slice(0, n))
  let ror = rollingSlopesPerMinute(times, filtered, w)
  if (smoothWindow > 1) {
    ror = !live && optimalPostRoast ? hannSmooth(ror, smoothWindow) : weightedMovingAverage(ror, smoothWindow)
  }
  for (let k = 0; k < n; k++) ror[k] = clampRor(ror[k])
  return ror
}

/** The same computation under the name the live view's modules use. */
export const computeRateOfRise = computeChartRor

/**
 * Display smoothing of one temperature curve: smoothCurve(values, live, optimalPostRoast) over 5
 * points, or smoothCurve(values, window, live, optimalPostRoast) with an explicit window.
 */
export function smoothCurve(values, ...rest) {
  const window = typeof rest[0] === 'number' ? rest.shift() : DISPLAY_SMOOTH_WINDOW
  const [live = true, optimalPostRoast = false] = rest
  if (values.length < 3) return Array.from(values)
  return !live && optimalPostRoast ? hannSmooth(values, window) : weightedMovingAverage(values, window)
}
