// Weights in the unit a person chose. Every weight is kept in kilograms (in the database, in the
// cloud, in the roast record); pounds exist only where a person reads or types one. Every screen
// that shows or takes a weight goes through here, so one batch never reads "33 lb" on one screen
// and "14.97 kg" on another, and a kilogram figure is never labelled lb.
import { figureTextShown, numberText } from '../../i18n/figureText.js'
import { FIGURE_RANGES, plausibleFigure } from '../figures.js'
import { parseWeightKg, weighedKgNumber, weightTextSystem } from './weightText.js'

export const KG_PER_POUND = 0.45359237
const NONE = '—'
// A weighed weight carries the precision of its scale; more than a thousandth is the noise of the
// number's arithmetic.
const MAX_WEIGHED_DECIMALS = 3
// A weight typed in pounds and kept in kilograms comes back within this of what was typed (lots
// keep grams to the milligram, which is about two millionths of a pound).
const TYPED_POUNDS_SLACK = 1e-5

const isImperial = (weightUnit) => weightUnit === 'imperial'
const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value)

export const weightUnitSymbol = (weightUnit) => (isImperial(weightUnit) ? 'lb' : 'kg')

/** Kilograms as a number of the chosen unit. */
export const kgInUnit = (kg, weightUnit) => (isImperial(weightUnit) ? kg / KG_PER_POUND : kg)

/** A number of the chosen unit as kilograms. */
export const unitInKg = (value, weightUnit) => (isImperial(weightUnit) ? value * KG_PER_POUND : value)

/**
 * Kilograms in the chosen unit with `decimals` decimals and its symbol, in the page language's
 * marks ("26.5 lb", "12,0 kg"); the dash for none or for a figure no weight can be.
 */
export function weightShown(kg, weightUnit, decimals = 1) {
  if (plausibleFigure(kg, FIGURE_RANGES.kilograms) === null) return NONE
  return `${numberText(kgInUnit(kg, weightUnit), decimals)} ${weightUnitSymbol(weightUnit)}`
}

/** The fewest decimals (one at least, a thousandth at most) that write the value whole; null when none do. */
function decimalsHeld(value, slack) {
  for (let decimals = 1; decimals <= MAX_WEIGHED_DECIMALS; decimals += 1) {
    if (Math.abs(Number(value.toFixed(decimals)) - value) < slack) return decimals
  }
  return null
}

/**
 * The decimals a weighed weight shows in the chosen unit: those it was weighed to. A weight
 * weighed in the unit shown holds its own decimals (26.5 lb); one weighed in the other unit holds
 * none, and shows as many decimals as it was weighed to there (12.04 kg reads 26.54 lb).
 */
function weighedDecimals(kg, weightUnit) {
  const inKg = weighedKgNumber(kg).split('.')[1].length
  if (!isImperial(weightUnit)) return inKg
  return decimalsHeld(kgInUnit(kg, weightUnit), TYPED_POUNDS_SLACK) ?? inKg
}

/** A weighed weight's number in the chosen unit, plain ("26.54"), as it was weighed; null for none. */
export function weighedNumber(kg, weightUnit) {
  if (!isFiniteNumber(kg)) return null
  return kgInUnit(kg, weightUnit).toFixed(weighedDecimals(kg, weightUnit))
}

/** A weighed weight as it was weighed, in the chosen unit and the page's marks ("26.54 lb"); null for none. */
export function weighedShown(kg, weightUnit) {
  if (!isFiniteNumber(kg)) return null
  return `${numberText(kgInUnit(kg, weightUnit), weighedDecimals(kg, weightUnit))} ${weightUnitSymbol(weightUnit)}`
}

/**
 * A planned weight kept as text ("8.0 kg", or a cloud's "33 lb") as it reads in the chosen unit:
 * a text written in the chosen unit's system stands as it was written ("500 g", "33 lb"); one in
 * the other system is converted, with one decimal; a text that holds no weight stands as it is.
 */
export function plannedWeightShown(text, weightUnit) {
  if (typeof text !== 'string') return text
  const kg = parseWeightKg(text)
  const system = weightTextSystem(text)
  if (kg === null || system === (isImperial(weightUnit) ? 'imperial' : 'metric')) return figureTextShown(text)
  return weightShown(kg, weightUnit, 1)
}

/**
 * A stored weight as a weight field starts out in the chosen unit: a plain number to the
 * thousandth ("26.544"), "" for none.
 */
export function weightEntryText(kg, weightUnit) {
  if (!isFiniteNumber(kg)) return ''
  return String(Number(kgInUnit(kg, weightUnit).toFixed(MAX_WEIGHED_DECIMALS)))
}

/**
 * Kilograms from what was typed into a weight field: a bare number is the chosen unit, a number
 * with its unit ("500 g", "2 lb") is that unit; null for none. `startKg` is the stored weight the
 * field was opened with: a field left as it opened gives that weight back exactly, so opening and
 * saving never drifts a stored weight through the conversion. `startText` is what the field
 * opened with, when it was not weightEntryText of `startKg`.
 */
export function kgFromEntry(text, weightUnit, startKg = null, startText = weightEntryText(startKg, weightUnit)) {
  if (isFiniteNumber(startKg) && String(text ?? '').trim() === startText) return startKg
  return parseWeightKg(text, weightUnit)
}
