// How a calendar day (kept as YYYY-MM-DD) is written on every screen: the short form in lists,
// fields and headers, the long form on a batch's own dialog and its printed card, both in the page's
// language. English keeps its own "Dec 16 2026" and "16 December 2026"; every other language writes
// the day as its own calendar does ("16. Dez. 2026", "2026年12月16日"), one form per language on
// every screen. The day is never shifted by a time zone.
import { currentLocale } from '../i18n/index.js'

const SHORT_MONTHS = Object.freeze(['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'])
const LONG_MONTHS = Object.freeze([
  'January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December',
])

// [year, month, day] of a text of three non-zero numbers joined by "-" naming a real day, else null.
function dayParts(value) {
  const parts = String(value).split('-')
  if (parts.length !== 3 || parts.some((p) => !/^\d+$/.test(p))) return null
  const [year, month, day] = parts.map(Number)
  if (year === 0 || month < 1 || month > 12 || day < 1) return null
  // A 31st of February is no day: it is shown as it was written.
  if (day > new Date(Date.UTC(year, month, 0)).getUTCDate()) return null
  return [year, month, day]
}

const isEnglish = (locale) => String(locale).startsWith('en')

const dayFormats = new Map()

// The day in the locale's own words, read at noon UTC of that day so no zone can move it.
function localeDay(year, month, day, locale, monthWidth) {
  const key = `${locale}|${monthWidth}`
  let format = dayFormats.get(key)
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { day: 'numeric', month: monthWidth, year: 'numeric', timeZone: 'UTC' })
    dayFormats.set(key, format)
  }
  const date = new Date(Date.UTC(2000, month - 1, day, 12))
  date.setUTCFullYear(year)
  return format.format(date)
}

/** "Dec 16 2026" (in the page's language) for "2026-12-16"; any other text as it is; nothing as the empty text. */
export function shortDay(value, locale = currentLocale.value) {
  if (value === null || value === undefined || value === '') return ''
  const parts = dayParts(value)
  if (!parts) return String(value)
  const [year, month, day] = parts
  if (!isEnglish(locale)) return localeDay(year, month, day, locale, 'short')
  return `${SHORT_MONTHS[month - 1]} ${day} ${year}`
}

/** "16 December 2026" (in the page's language) for "2026-12-16"; any other text as it is; nothing as the empty text. */
export function longDay(value, locale = currentLocale.value) {
  if (value === null || value === undefined || value === '') return ''
  const parts = dayParts(value)
  if (!parts) return String(value)
  const [year, month, day] = parts
  if (!isEnglish(locale)) return localeDay(year, month, day, locale, 'long')
  return `${day} ${LONG_MONTHS[month - 1]} ${year}`
}
