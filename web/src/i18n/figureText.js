// How a number reads in the page's language: its decimal mark and its grouping ("1.234,5" in
// German, "1 234,5" in Finnish, "1,234.5" in English). Only the text a person reads changes: what
// is stored, sent, typed into a field or printed into a machine's file keeps the plain form.
import { currentLocale } from './index.js'

const formatters = new Map()

function numberFormat(locale, decimals) {
  const key = `${locale}|${decimals}`
  let format = formatters.get(key)
  if (!format) {
    // No fixed count: as many decimals as the value has, as String would write it.
    const digits = decimals === null ? { maximumFractionDigits: 20 } : { minimumFractionDigits: decimals, maximumFractionDigits: decimals }
    format = new Intl.NumberFormat(locale, digits)
    formatters.set(key, format)
  }
  return format
}

/**
 * The number with exactly `decimals` decimals in the locale's marks, rounded as toFixed rounds (with
 * `decimals` null, as many as it has);
 * null, undefined and what is no finite number read as the empty text (callers show their own dash).
 */
export function numberText(value, decimals = 0, locale = currentLocale.value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return ''
  return numberFormat(locale, decimals).format(value)
}

const percentForms = new Map()

// Where the locale puts its percent sign, and with which space: "0%", "0 %" (a no-break space).
function percentForm(locale) {
  let form = percentForms.get(locale)
  if (!form) {
    form = new Intl.NumberFormat(locale, { style: 'percent' }).format(0)
    percentForms.set(locale, form)
  }
  return form
}

/** A percentage (15 for 15 %) with `decimals` decimals, its sign placed as the locale places it. */
export function percentText(value, decimals = 0, locale = currentLocale.value) {
  const number = numberText(value, decimals, locale)
  return number === '' ? '' : percentForm(locale).replace('0', number)
}

// A weight kept as text ("12.0 kg", the cloud's planned weight) starts with its number as the
// machine writes it.
const LEADING_FIGURE = /^(-?\d+)(?:\.(\d+))?(?=\s|$)/

/**
 * A text kept in the plain form ("12.0 kg") as it reads in the page's language ("12,0 kg"): its
 * leading number in the locale's marks with the same decimals, the rest as it stands. A text that
 * does not start with such a number (a cloud's "2 bags" starts with one; "about 12" does not) is
 * shown as it stands.
 */
export function figureTextShown(text, locale = currentLocale.value) {
  if (typeof text !== 'string') return text
  const match = LEADING_FIGURE.exec(text)
  if (!match) return text
  const decimals = match[2] === undefined ? 0 : match[2].length
  return numberText(Number(match[0]), decimals, locale) + text.slice(match[0].length)
}
