// The live curve handed to the chart: eight series of equal length. With a session offset (the feed
// time of the charge) the curve starts PRE_ROLL_SECONDS before the charge, at negative times.
import { PRE_ROLL_SECONDS } from './liveSamples.js'

const orZero = (value) => (value === null || value === undefined ? 0 : value)

/** A session offset as a number: absent, null or not a number counts as 0. */
export function offsetSeconds(offset) {
  return typeof offset === 'number' && Number.isFinite(offset) ? offset : 0
}

export function buildLiveCurve(samples, offset) {
  const o = offsetSeconds(offset)
  const from = o > 0 ? o - PRE_ROLL_SECONDS : -Infinity
  const curve = { timex: [], bt: [], et: [], ror: [], target: [], gas: [], fan: [], drum: [] }
  for (const sample of samples) {
    if (!(sample.elapsedSeconds >= from)) continue
    curve.timex.push(sample.elapsedSeconds - o)
    curve.bt.push(sample.btC)
    curve.et.push(sample.etC)
    curve.ror.push(sample.rorCPerMin)
    curve.target.push(0)
    curve.gas.push(orZero(sample.gasPct))
    curve.fan.push(orZero(sample.fanPct))
    curve.drum.push(orZero(sample.drumRpm))
  }
  return curve
}
