// The weighing list: the planned batches still to weigh, grouped by coffee.
import { MISSING } from '../units/formatters.js'
import { parseWeightKg } from '../units/weightText.js'
import { kgFromEntry, kgInUnit, unitInKg } from '../units/weightShown.js'
import { inDateScope } from './calendarDay.js'

export const WEIGH_SCOPES = Object.freeze(['today', 'tomorrow', 'week', 'all'])
export const WEIGH_SETTING_KEYS = Object.freeze({ scope: 'weigh.scope', format: 'weigh.printFormat' })

export const readWeighScope = (text) => (WEIGH_SCOPES.includes(text) ? text : 'today')
export const readPrintFormat = (text) => (text === 'labels' ? 'labels' : 'sheet')

const given = (value) => (typeof value === 'string' && value.trim() && value.trim() !== MISSING ? value.trim() : '')
const isPlanned = (row) => row.status === 'planned'
const isPending = (row) => row.weightState === 'pending'

/** Operator and profile choices: the distinct values of all planned, pending rows of any date. */
export function weighChoices(rows, locale) {
  const collator = new Intl.Collator(locale)
  const pick = (field) => [...new Set(rows.filter((r) => isPlanned(r) && isPending(r)).map((r) => given(r[field])).filter(Boolean))].sort(collator.compare)
  return { operators: pick('operator'), profiles: pick('profile') }
}

/** The rows to weigh: planned, pending, in scope and matching the operator and profile choices. */
export function rowsToWeigh(rows, { scope, operator = null, profile = null }, now = new Date()) {
  return rows.filter(
    (row) =>
      isPlanned(row) &&
      isPending(row) &&
      inDateScope(row.date, scope, now) &&
      (!operator || given(row.operator) === operator) &&
      (!profile || given(row.profile) === profile),
  )
}

/** "{weighed} of {count}": planned rows in scope, whatever their weight state or the choices. */
export function weighSummary(rows, scope, now = new Date()) {
  const inScope = rows.filter((row) => isPlanned(row) && inDateScope(row.date, scope, now))
  return { count: inScope.length, weighed: inScope.filter((row) => !isPending(row)).length }
}

// A total that left out a batch whose weight cannot be read would be short by that batch: the
// group then shows no total, and each batch its own text.
function totalOf(rows) {
  const weights = rows.map((row) => parseWeightKg(row.weight))
  if (weights.length === 0 || weights.includes(null)) return null
  return Math.round(weights.reduce((a, b) => a + b, 0) * 100) / 100
}

/** Groups by coffee in name order; each group's rows by time; the total of its targets when all can be read. */
export function groupByCoffee(rows, locale) {
  const collator = new Intl.Collator(locale)
  const groups = new Map()
  for (const row of rows) {
    const coffee = given(row.green) || MISSING
    if (!groups.has(coffee)) groups.set(coffee, [])
    groups.get(coffee).push(row)
  }
  const timeOf = (row) => given(row.time)
  return [...groups.entries()]
    .sort(([a], [b]) => collator.compare(a, b))
    .map(([coffee, list]) => {
      const sorted = list.slice().sort((a, b) => timeOf(a).localeCompare(timeOf(b)))
      return { coffee, rows: sorted, totalKg: totalOf(sorted) }
    })
}

/**
 * A confirmed weight in kilograms: the field's number in the chosen unit, above 0, rounded to a
 * thousandth of that unit (grams, or a thousandth of a pound, so 33.5 lb stays 33.5 lb and never
 * comes back as 33.499 from grams). A field left at its target (`targetKg`) confirms the target.
 */
export function confirmedKg(text, weightUnit = 'metric', targetKg = null) {
  if (text === null || text === undefined || !/^\s*\d*[.,]?\d+\s*$/.test(String(text))) return null
  const kg = kgFromEntry(text, weightUnit, targetKg)
  if (kg === null || !(kg > 0)) return null
  return unitInKg(Math.round(kgInUnit(kg, weightUnit) * 1000) / 1000, weightUnit)
}
