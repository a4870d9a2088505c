// The rows of the cuppings table and its filters.
import { shortDay } from '../dayText.js'
import { formatScore } from './cuppingScore.js'

const DAY_MS = 86_400_000
export const SCORE_FLOORS = Object.freeze([80, 85, 90])
export const DATE_WINDOWS_DAYS = Object.freeze([7, 30, 90])

/** 2026-03-05 as "Mar 5 2026" (as every screen writes a day); any other text as it is; nothing as the dash. */
export function formatCuppingDate(date) {
  if (date === null || date === undefined || date === '') return '—'
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(date)
  if (!match) return String(date)
  const shown = shortDay(match[0])
  return shown === match[0] ? String(date) : shown
}

export function roastLabelOf(cupping) {
  if (cupping.roast_label_snapshot) return cupping.roast_label_snapshot
  if (cupping.roast_schedule_id !== null && cupping.roast_schedule_id !== undefined && cupping.roast_schedule_id !== 0) {
    return `#${cupping.roast_schedule_id}`
  }
  return '—'
}

export function cuppingDisplayRow(cupping) {
  return {
    key: cupping.local_uuid,
    date: formatCuppingDate(cupping.cupping_date),
    coffee: cupping.coffee_name_snapshot || '—',
    roast: roastLabelOf(cupping),
    cupper: cupping.cupper_name_snapshot || '—',
    score: formatScore(cupping.total_score),
    notes: cupping.notes || '',
  }
}

/** The distinct, trimmed, non-empty values of one text field, in the locale's order. */
export function distinctOptions(cuppings, field, locale) {
  const values = new Set()
  for (const cupping of cuppings) {
    const value = typeof cupping[field] === 'string' ? cupping[field].trim() : ''
    if (value) values.add(value)
  }
  return [...values].sort((a, b) => a.localeCompare(b, locale))
}

/** A cupping date as milliseconds: a bare date is local midnight; null when there is none. */
export function cuppingDateMs(date) {
  if (typeof date !== 'string' || date === '') return null
  let ms
  if (date.length <= 10) {
    const match = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(date)
    ms = match ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])).getTime() : NaN
  } else {
    ms = Date.parse(date)
  }
  return Number.isFinite(ms) ? ms : null
}

/** filters: { search, coffee, cupper, minScore, days }; each one unset (null or empty) lets every row pass. */
export function cuppingMatches(cupping, filters, now = Date.now()) {
  const { search, coffee, cupper, minScore, days } = filters
  if (coffee && (cupping.coffee_name_snapshot ?? '') !== coffee) return false
  if (cupper && (cupping.cupper_name_snapshot ?? '') !== cupper) return false
  if (minScore !== null && minScore !== undefined && minScore > (cupping.total_score ?? -1)) return false
  if (days) {
    const at = cuppingDateMs(cupping.cupping_date)
    if (at === null || now - at > days * DAY_MS) return false
  }
  const needle = (search ?? '').trim().toLowerCase()
  if (needle) {
    const row = cuppingDisplayRow(cupping)
    const haystack = [row.coffee, row.roast, row.cupper, cupping.cupping_date ?? '', cupping.notes ?? ''].join(' ').toLowerCase()
    if (!haystack.includes(needle)) return false
  }
  return true
}
