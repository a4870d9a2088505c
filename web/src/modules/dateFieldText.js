// Texts of the date field: dates are kept as YYYY-MM-DD and shown as every screen writes a day
// ("May 3 2026", dayText.js).
import { shortDay } from './dayText.js'

export const formatDateFieldText = (value) => shortDay(value)

/** A picked date in the local calendar, zero-padded. */
export function toDateFieldValue(date) {
  const d = date instanceof Date ? date : new Date(date)
  const pad = (n) => String(n).padStart(2, '0')
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

/** Parses YYYY-MM-DD as a local date (not UTC midnight), or null. */
export function parseDateFieldValue(value) {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value ?? '')
  if (!match) return null
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]))
}
