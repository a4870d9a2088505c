// How a calendar day (kept as YYYY-MM-DD) is written on every screen: the short form
// "Dec 16 2026" in lists, fields and headers, the long form "16 December 2026" on a batch's own
// dialog and its printed card. The month names are English in every language, so one day reads the
// same on every screen whatever the page's language; the day is never shifted by a time zone.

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

/** "Dec 16 2026" for "2026-12-16"; any other text as it is; nothing as the empty text. */
export function shortDay(value) {
  if (value === null || value === undefined || value === '') return ''
  const parts = dayParts(value)
  if (!parts) return String(value)
  const [year, month, day] = parts
  return `${SHORT_MONTHS[month - 1]} ${day} ${year}`
}

/** "16 December 2026" for "2026-12-16"; any other text as it is; nothing as the empty text. */
export function longDay(value) {
  if (value === null || value === undefined || value === '') return ''
  const parts = dayParts(value)
  if (!parts) return String(value)
  const [year, month, day] = parts
  return `${day} ${LONG_MONTHS[month - 1]} ${year}`
}
