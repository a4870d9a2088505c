// Weighing arithmetic of one batch: how far the scale may be off, and what roasting took away.
import { parseWeightKg } from '../units/weightText.js'
import { weightShown } from '../units/weightShown.js'

export { parseWeightKg }

/** The scale may be off by 2 % of the target, but never less than 50 g. */
export function weighTolerance(scheduledKg) {
  return Math.max(0.05, 0.02 * (Number(scheduledKg) || 0))
}

/** The difference from the target with its sign, in the chosen unit, and whether it is beyond the tolerance. */
export function weighDifference(actualKg, scheduledKg, weightUnit) {
  if (!Number.isFinite(actualKg) || !Number.isFinite(scheduledKg)) return null
  const delta = actualKg - scheduledKg
  const text = `${delta >= 0 ? '+' : '-'}${weightShown(Math.abs(delta), weightUnit, 2)}`
  // A hair of rounding at the limit is still within it.
  return { delta, text, beyond: Math.abs(delta) > weighTolerance(scheduledKg) + 1e-9 }
}

/**
 * Roast loss in percent to one decimal (halves upward), or null without a green weight: the one
 * rule of every screen and of the stored roast, so a loss never reads 15.7 % on one and 15.8 % on another.
 */
export function roastLossPct(greenKg, roastedKg) {
  if (!(greenKg > 0) || !Number.isFinite(roastedKg)) return null
  const pct = ((greenKg - roastedKg) / greenKg) * 100
  return Math.round(pct * 10 + 1e-9) / 10
}

/** The green weight that went into the roaster: what was weighed out, else the plan. */
export function greenInKg(row) {
  if (Number.isFinite(row?.actualGreenKg)) return row.actualGreenKg
  return parseWeightKg(row?.weight)
}
