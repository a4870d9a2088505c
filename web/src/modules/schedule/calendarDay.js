// Calendar days of the roastery floor: always the local day, never the UTC one, so a batch planned
// for "today" at 00:30 is today's batch wherever the machine's clock zone lies.
import { parseDateFieldValue, toDateFieldValue } from '../dateFieldText.js'
import { longDay } from '../dayText.js'

export const localDay = (date = new Date()) => toDateFieldValue(date)

/** The local day `days` after `date`, across month ends and clock changes. */
export function localDayAfter(days, date = new Date()) {
  const next = new Date(date.getFullYear(), date.getMonth(), date.getDate() + days)
  return localDay(next)
}

/** The local time of day as HH:MM. */
export function localTime(date = new Date()) {
  const pad = (n) => String(n).padStart(2, '0')
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`
}

export const DATE_SCOPES = Object.freeze(['all', 'today', 'tomorrow', 'week'])

/** Whether a YYYY-MM-DD date lies in a scope; dates compare as texts. */
export function inDateScope(date, scope, now = new Date()) {
  if (scope === 'all') return true
  if (!date) return false
  const today = localDay(now)
  if (scope === 'today') return date === today
  if (scope === 'tomorrow') return date === localDayAfter(1, now)
  if (scope === 'week') return date >= today && date <= localDayAfter(6, now)
  return false
}

/** A YYYY-MM-DD text as a local date, or null. */
export const parseLocalDay = parseDateFieldValue

/** "5 March 2026" for "2026-03-05": the calendar date as written, never shifted by a time zone. */
export const longDate = (value) => longDay(value)
