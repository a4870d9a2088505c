// The live curve handed to the chart: eight series of equal length. With a session offset (the feed
// time of the charge) the curve starts PRE_ROLL_SECONDS before the charge, at negative times.
import { liveFeedGapSeconds } from '../feedGaps.js'
import { PRE_ROLL_SECONDS } from './liveSamples.js'

const orZero = (value) => (value === null || value === undefined ? 0 : value)

/** A session offset as a number: absent, null or not a number counts as 0. */
export function offsetSeconds(offset) {
  return typeof offset === 'number' && Number.isFinite(offset) ? offset : 0
}

export function buildLiveCurve(samples, offset) {
  return fillLiveCurve(samples, offset, { timex: [], bt: [], et: [], ror: [], target: [], gas: [], fan: [], drum: [] })
}

/**
 * The same curve written into the arrays of `curve`, which are cut or grown to fit: the live view
 * refreshes from a full buffer for hours, and eight new 7,200-element arrays a second is garbage
 * the page need not make.
 */
export function fillLiveCurve(samples, offset, curve) {
  const o = offsetSeconds(offset)
  const from = o > 0 ? o - PRE_ROLL_SECONDS : -Infinity
  let n = 0
  // NaN until the first sample is taken (a step from NaN is never a gap). A null here would make
  // the script engine keep every elapsed time it is given as an object of its own, one per sample
  // of the buffer at every refresh.
  let previous = NaN
  const gap = liveFeedGapSeconds(samples)
  for (const sample of samples) {
    if (!(sample.elapsedSeconds >= from)) continue
    // A pause far longer than the feed's usual spacing is a gap, drawn as one by a point of no
    // values between its edges.
    if (sample.elapsedSeconds - previous > gap) {
      curve.timex[n] = (previous + sample.elapsedSeconds) / 2 - o
      curve.bt[n] = NaN
      curve.et[n] = NaN
      curve.ror[n] = NaN
      curve.target[n] = 0
      curve.gas[n] = NaN
      curve.fan[n] = NaN
      curve.drum[n] = NaN
      n += 1
    }
    previous = sample.elapsedSeconds
    curve.timex[n] = sample.elapsedSeconds - o
    curve.bt[n] = sample.btC
    curve.et[n] = sample.etC
    // A reading without a rate of rise is NaN here, as at a gap: one null among the numbers would
    // have every number of this kept array stored as an object of its own from then on, garbage
    // again at each refresh of a curve of thousands of points.
    curve.ror[n] = sample.rorCPerMin ?? NaN
    curve.target[n] = 0
    curve.gas[n] = orZero(sample.gasPct)
    curve.fan[n] = orZero(sample.fanPct)
    curve.drum[n] = orZero(sample.drumRpm)
    n += 1
  }
  for (const key of Object.keys(curve)) curve[key].length = n
  return curve
}
