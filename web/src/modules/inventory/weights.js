// Lots keep green coffee in grams; screens and the cloud's greens list speak kilograms. Multiplying
// by 1000 in binary floating point can leave a tail (1.1 kg → 1100.0000000000002 g), so grams are
// taken to the milligram, which is finer than any scale on a roastery floor.

/** Grams from kilograms; null for anything that is not a finite number. */
export function gramsFromKg(kg) {
  if (typeof kg !== 'number' || !Number.isFinite(kg)) return null
  return Math.round(kg * 1_000_000) / 1000
}

/** Kilograms from grams; a numeric text counts, anything else is 0. */
export function kgFromGrams(grams) {
  const value = Number(grams)
  return Number.isFinite(value) ? value / 1000 : 0
}

/** A stored lot balance in grams: JavaScript's Number() of the value, 0 when that is no number. */
export function balanceGrams(lotData) {
  const value = Number(lotData?.weight_balance)
  return Number.isFinite(value) ? value : 0
}
