// Texts of the date field: dates are kept as YYYY-MM-DD and shown in the user's language with a short
// month ("3 May 2026", "3. Mai 2026", "2026年5月3日").
import { currentLocale } from '../i18n/index.js'

// One formatter per language: a table shows fifty dates and draws them again on every keystroke of
// its search, and making a formatter costs far more than using one.
const formatters = new Map()
function dateFormatter(locale) {
  let formatter = formatters.get(locale)
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short', year: 'numeric' })
    formatters.set(locale, formatter)
  }
  return formatter
}

export function formatDateFieldText(value, locale = currentLocale.value) {
  if (!value) return ''
  const parts = String(value).split('-')
  const numbers = parts.map((p) => Number(p))
  if (parts.length !== 3 || numbers.some((n) => !Number.isInteger(n) || n === 0)) return String(value)
  const [year, month, day] = numbers
  if (month > 12) return String(value)
  const date = new Date(year, month - 1, day)
  if (date.getDate() !== day) return String(value)
  return dateFormatter(locale).format(date)
}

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
