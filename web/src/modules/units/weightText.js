// The one reader of weights typed or shown as text ("12.0 kg", "500 g", "12 kilograms", "8,5",
// "33 lb", "12 oz", "1 lb 2 oz"). Every screen that turns a weight text into a number goes through
// here, so "500 grams" can never mean 500 kg in one place and half a kilo in another, nor "33 lb"
// or "12 oz" as many kilograms.

// The unit word that directly follows the number decides; a bare number is kilograms (the unit of
// the schedule's own weights), or pounds where the text was typed by someone who works in them. A word that names no unit known here
// ("2 bags", "12 кг") gives no weight at all: guessing kilograms would put a wrong figure on every
// screen that reads it, while no weight leaves the text shown as it stands and the figure asked for.
const KILOGRAM_WORDS = new Set(['kg', 'kgs', 'kilo', 'kilos', 'kilogram', 'kilograms', 'kilogramme', 'kilogrammes'])
const GRAM_WORDS = new Set(['g', 'gr', 'grs', 'gram', 'grams', 'gramme', 'grammes'])
const POUND_WORDS = new Set(['lb', 'lbs', 'pound', 'pounds'])
const OUNCE_WORDS = new Set(['oz', 'ounce', 'ounces'])
const KG_PER_POUND = 0.45359237
const KG_PER_OUNCE = 0.028349523125
const NUMBER_AND_UNIT = /(-?)(\d+(?:[.,]\d+)?|[.,]\d+)\s*(\p{L}*)/u
// The ounces after a pound figure, as pounds and ounces are written together ("1 lb 2 oz").
const OUNCES_AFTER_POUNDS = /^\s*(\d+(?:[.,]\d+)?|[.,]\d+)\s*(\p{L}+)/u

const numberOf = (digits) => Number(digits.replace(',', '.'))

/**
 * Kilograms from a weight text, or null when it holds no usable weight (none, negative, not finite)
 * or names a unit that is no weight unit known here. `bareUnit` is what a bare number means:
 * "metric" (kilograms) or "imperial" (pounds).
 */
export function parseWeightKg(text, bareUnit = 'metric') {
  if (text === null || text === undefined) return null
  const source = String(text)
  const match = NUMBER_AND_UNIT.exec(source)
  if (!match) return null
  const [whole, minus, digits, unit] = match
  const value = numberOf(digits)
  if (minus || !Number.isFinite(value)) return null
  const word = unit.toLowerCase()
  if (word === '') return bareUnit === 'imperial' ? value * KG_PER_POUND : value
  if (KILOGRAM_WORDS.has(word)) return value
  if (GRAM_WORDS.has(word)) return value / 1000
  if (OUNCE_WORDS.has(word)) return value * KG_PER_OUNCE
  if (!POUND_WORDS.has(word)) return null
  const ounces = OUNCES_AFTER_POUNDS.exec(source.slice(match.index + whole.length))
  if (ounces && OUNCE_WORDS.has(ounces[2].toLowerCase())) return value * KG_PER_POUND + numberOf(ounces[1]) * KG_PER_OUNCE
  return value * KG_PER_POUND
}

/**
 * The unit system a weight text is written in: "imperial" for pounds and ounces, "metric" for
 * kilograms, grams or a bare number; null when it holds no weight.
 */
export function weightTextSystem(text) {
  if (parseWeightKg(text) === null) return null
  const word = NUMBER_AND_UNIT.exec(String(text))[3].toLowerCase()
  return POUND_WORDS.has(word) || OUNCE_WORDS.has(word) ? 'imperial' : 'metric'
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
