// Filtering, choices and row tones of the schedule table; plain functions so the table can run
// them over a thousand rows on every keystroke.
import { displayStatus } from '../displayStatus.js'
import { MISSING } from '../units/formatters.js'
import { inDateScope, localDay } from './calendarDay.js'

export const EMPTY_FILTERS = Object.freeze({ search: '', scope: 'all', operator: null, machine: null, profile: null, showCompleted: true })

/** The distinct, trimmed values of one field over all rows, in the locale's order. */
export function filterChoices(rows, field, locale) {
  const seen = new Set()
  for (const row of rows) {
    const value = typeof row[field] === 'string' ? row[field].trim() : ''
    if (value && value !== MISSING) seen.add(value)
  }
  const collator = new Intl.Collator(locale)
  return [...seen].sort(collator.compare)
}

// Each row's lower-cased search text, made once per row: a row is replaced, never changed in place,
// when it changes, so a keystroke of the search compares a thousand texts instead of building them.
const searchTexts = new WeakMap()
function searchTextOf(row) {
  let text = searchTexts.get(row)
  if (text === undefined) {
    text = `${row.batchNumber ?? ''} ${row.green ?? ''}`.toLowerCase()
    searchTexts.set(row, text)
  }
  return text
}

/** The filters as the list applies them: `search` as the list takes it, the others as set. */
export function appliedFilters(filters, search) {
  return { search, scope: filters.scope, operator: filters.operator, machine: filters.machine, profile: filters.profile, showCompleted: filters.showCompleted }
}

/** The rows that pass every filter, in their own order. */
export function filterScheduleRows(rows, filters, now = new Date()) {
  const needle = (filters.search ?? '').trim().toLowerCase()
  const picks = ['operator', 'machine', 'profile'].filter((field) => filters[field])
  return rows.filter((row) => {
    if (!filters.showCompleted) {
      const status = displayStatus(row)
      if (status === 'complete' || status === 'cancelled') return false
    }
    if (filters.scope !== 'all' && !inDateScope(row.date, filters.scope, now)) return false
    for (const field of picks) if ((row[field] ?? '') !== filters[field]) return false
    if (needle && !searchTextOf(row).includes(needle)) return false
    return true
  })
}

export function filtersActive(filters) {
  return Boolean(filters.search || filters.scope !== 'all' || filters.operator || filters.machine || filters.profile || filters.showCompleted)
}

/** The style class that tints a row by how urgent it is. */
export function rowTone(row, today = localDay()) {
  const status = displayStatus(row)
  if (status === 'complete' || status === 'cancelled' || status === 'roasting' || !row.date) return null
  if (row.date < today) return 'tone-overdue'
  if (status === 'ready') return 'tone-ready'
  if (row.date === today) return 'tone-today'
  return 'tone-ahead-planning'
}

/** How long ago the cache was fetched, as a catalogue key and a count of whole units. */
export function ageOf(fetchedAt, now = Date.now()) {
  if (fetchedAt === null || fetchedAt === undefined) return null
  const seconds = Math.max(0, Math.floor((now - fetchedAt) / 1000))
  if (seconds < 60) return { key: 'schedule.agoSeconds', n: seconds }
  if (seconds < 3600) return { key: 'schedule.agoMinutes', n: Math.floor(seconds / 60) }
  if (seconds < 86400) return { key: 'schedule.agoHours', n: Math.floor(seconds / 3600) }
  return { key: 'schedule.agoDays', n: Math.floor(seconds / 86400) }
}
