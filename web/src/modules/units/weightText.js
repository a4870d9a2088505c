// The one reader of weights typed or shown as text ("12.0 kg", "500 g", "12 kilograms", "8,5",
// "33 lb"). Every screen that turns a weight text into a number goes through here, so "500 grams"
// can never mean 500 kg in one place and half a kilo in another, nor "33 lb" 33 kg.

// The unit word that directly follows the number decides; a bare number, or a word that is no
// weight unit ("2 bags"), is kilograms.
const GRAM_WORDS = new Set(['g', 'gr', 'grs', 'gram', 'grams', 'gramme', 'grammes'])
const POUND_WORDS = new Set(['lb', 'lbs', 'pound', 'pounds'])
const KG_PER_POUND = 0.45359237
const NUMBER_AND_UNIT = /(-?)(\d+(?:[.,]\d+)?|[.,]\d+)\s*([a-z]*)/i

/** Kilograms from a weight text, or null when it holds no usable weight (none, negative, not finite). */
export function parseWeightKg(text) {
  if (text === null || text === undefined) return null
  const match = NUMBER_AND_UNIT.exec(String(text))
  if (!match) return null
  const [, minus, digits, unit] = match
  const value = Number(digits.replace(',', '.'))
  if (minus || !Number.isFinite(value)) return null
  const word = unit.toLowerCase()
  if (GRAM_WORDS.has(word)) return value / 1000
  if (POUND_WORDS.has(word)) return value * KG_PER_POUND
  return value
}

// A weighed weight carries the precision of the scale it was weighed on; more than grams is only
// the noise of the number's arithmetic.
const MAX_WEIGHED_DECIMALS = 3

/**
 * The number of a weighed weight in kilograms as it was weighed: at least one decimal, and as many
 * more (up to grams) as the weight holds, so 12.04 kg reads "12.04", never "12.0"; null for none.
 */
export function weighedKgNumber(kg) {
  if (typeof kg !== 'number' || !Number.isFinite(kg)) return null
  let decimals = 1
  const close = (d) => Math.abs(Number(kg.toFixed(d)) - kg) < 1e-6
  while (decimals < MAX_WEIGHED_DECIMALS && !close(decimals)) decimals += 1
  return kg.toFixed(decimals)
}

/** A weighed weight in kilograms as it was weighed, with its unit ("12.04 kg"); null for none. */
export function weighedKgText(kg) {
  const number = weighedKgNumber(kg)
  return number === null ? null : `${number} kg`
}
