// Sees the charge in the live feed while nothing is roasting: a steady hot drum (the baseline)
// followed by a sudden step of the bean probe as the green coffee drops in (or the probe is
// pulled). Pure: the live screens run it on the whole buffer after every new sample.
import { resolveSensitivity } from './detectionThresholds.js'

export const CHARGE_STEP_C = Object.freeze({ conservative: 35, normal: 25, aggressive: 15 })

const WINDOW = 8
const BASELINE = 5
const MIN_SAMPLES = 6
const MIN_NEWEST_BT_C = 30
const MIN_BASELINE_BT_C = 130
const MAX_BASELINE_SPREAD_C = 1.5
// The middle of the window must still sit near the baseline, so the step is recent.
const RECENT_FRACTION = 0.6

export function chargeThreshold(sensitivity) {
  return CHARGE_STEP_C[resolveSensitivity(sensitivity)]
}

/**
 * samples: oldest first. Returns { sample, baselineBtC, deltaC } when the newest sample completes a
 * charge step of at least `thresholdC`, else null.
 */
export function detectCharge(samples, thresholdC) {
  const n = samples.length
  if (n < MIN_SAMPLES) return null
  const windowStart = Math.max(0, n - WINDOW)
  const newest = samples[n - 1]
  if (!(newest.btC >= MIN_NEWEST_BT_C)) return null
  const baseline = samples.slice(Math.max(0, windowStart - BASELINE), windowStart)
  if (baseline.length !== BASELINE) return null
  const mean = baseline.reduce((sum, s) => sum + s.btC, 0) / BASELINE
  const spread = Math.sqrt(baseline.reduce((sum, s) => sum + (s.btC - mean) ** 2, 0) / BASELINE)
  if (!(mean >= MIN_BASELINE_BT_C) || !(spread <= MAX_BASELINE_SPREAD_C)) return null
  const step = newest.btC - mean
  if (!(Math.abs(step) >= thresholdC)) return null
  const windowLength = n - windowStart
  const middle = samples[windowStart + Math.floor(windowLength / 2)]
  if (!(Math.abs(middle.btC - mean) <= RECENT_FRACTION * thresholdC)) return null
  return { sample: newest, baselineBtC: mean, deltaC: Math.abs(step) }
}
