// Times of day (kept as HH:MM) written in the page's language: "08:00" in German, "8:00 AM" in
// American English. The browser's own time box writes them in the browser's language instead,
// which may not be the page's.
const formatters = new Map()

// A 24-hour clock writes its hours with two digits (08:00), a 12-hour one without (8:00 AM).
function timeFormatter(locale) {
  if (!formatters.has(locale)) {
    const { hourCycle } = new Intl.DateTimeFormat(locale, { hour: 'numeric' }).resolvedOptions()
    const hour = hourCycle === 'h23' || hourCycle === 'h24' ? '2-digit' : 'numeric'
    formatters.set(locale, new Intl.DateTimeFormat(locale, { hour, minute: '2-digit' }))
  }
  return formatters.get(locale)
}

export const isTimeOfDay = (text) => /^([01]\d|2[0-3]):[0-5]\d$/.test(text ?? '')

/** "08:00" as the page's language writes it; any other text as it is. */
export function timeOfDayText(value, locale) {
  if (!isTimeOfDay(value)) return value ?? ''
  const [hours, minutes] = value.split(':').map(Number)
  return timeFormatter(locale).format(new Date(2000, 0, 1, hours, minutes))
}

/** Every `stepMinutes` of the day from `from` (HH:MM) on, as choices written in `locale`; `keep` is added when it is off the steps. */
export function timeChoices(locale, { stepMinutes = 5, from = '00:00', to = '23:59', keep = null } = {}) {
  const values = []
  for (let m = 0; m < 24 * 60; m += stepMinutes) {
    const value = `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`
    if (value >= from && value <= to) values.push(value)
  }
  if (isTimeOfDay(keep) && !values.includes(keep)) values.push(keep)
  return values.sort().map((value) => ({ value, title: timeOfDayText(value, locale) }))
}
