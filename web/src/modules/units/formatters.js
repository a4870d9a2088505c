// Display conversions and formatters. Values inside the interface are metric (°C, °C/min, grams);
// Fahrenheit and pounds exist only on screen, and so do the page language's decimal marks.
import { numberText } from '../../i18n/figureText.js'

export const MISSING = '—'
export const GRAMS_PER_POUND = 453.59237
export const GRAMS_PER_OUNCE = 28.349523125

export const celsiusToFahrenheit = (c) => c * 1.8 + 32
export const fahrenheitToCelsius = (f) => (f - 32) / 1.8
export const celsiusDeltaToFahrenheit = (d) => d * 1.8

function isNumber(value) {
  return typeof value === 'number' && !Number.isNaN(value)
}

export function tempSymbolFor(tempUnit) {
  return tempUnit === 'fahrenheit' ? '°F' : '°C'
}

export function weightSymbolFor(weightUnit) {
  return weightUnit === 'imperial' ? 'lb' : 'kg'
}

export function formatTemp(celsius, tempUnit, { decimals = 0, unit = true } = {}) {
  if (!isNumber(celsius)) return MISSING
  const shown = tempUnit === 'fahrenheit' ? celsiusToFahrenheit(celsius) : celsius
  const text = numberText(shown, decimals)
  return unit ? `${text} ${tempSymbolFor(tempUnit)}` : text
}

export function formatRoR(celsiusPerMinute, tempUnit, { decimals = 1, unit = true } = {}) {
  if (!isNumber(celsiusPerMinute)) return MISSING
  const shown = tempUnit === 'fahrenheit' ? celsiusDeltaToFahrenheit(celsiusPerMinute) : celsiusPerMinute
  const text = numberText(shown, decimals)
  return unit ? `${text} ${tempSymbolFor(tempUnit)}/m` : text
}

export function formatWeight(grams, weightUnit, { decimals, unit = true } = {}) {
  if (!isNumber(grams)) return MISSING
  let text
  let symbol
  if (weightUnit === 'imperial') {
    const pounds = grams / GRAMS_PER_POUND
    text = numberText(pounds, decimals ?? (Math.abs(pounds) < 2 ? 2 : 1))
    symbol = 'lb'
  } else if (Math.abs(grams) >= 1000) {
    text = numberText(grams / 1000, decimals ?? 1)
    symbol = 'kg'
  } else {
    text = numberText(grams, decimals ?? 0)
    symbol = 'g'
  }
  return unit ? `${text} ${symbol}` : text
}

/**
 * Pounds and whole ounces. The total is rounded to whole ounces before it is split, so a weight a
 * hair under a pound boundary reads "2 lb 0 oz", never "1 lb 16 oz".
 */
export function formatWeightLbOz(grams) {
  if (!isNumber(grams)) return MISSING
  const ounces = grams / GRAMS_PER_OUNCE
  if (ounces < 16) return `${numberText(ounces, 1)} oz`
  const wholeOunces = Math.round(ounces)
  const pounds = Math.floor(wholeOunces / 16)
  return `${numberText(pounds)} lb ${wholeOunces - pounds * 16} oz`
}
