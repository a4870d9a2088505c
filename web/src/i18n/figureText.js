// How a number reads in the page's language: its decimal mark and its grouping ("1.234,5" in
// German, "1 234,5" in Finnish, "1,234.5" in English). Only the text a person reads changes: what
// is stored, sent, typed into a field or printed into a machine's file keeps the plain form.
import { currentLocale } from './index.js'

// locale → decimals (a count, or null) → its format and the texts it has written. Looked up
// without a key text of both: a live figure is written twenty times a second, and each key built
// and hashed was garbage of its own.
const forms = new Map()

function numberForm(locale, decimals) {
  let byDecimals = forms.get(locale)
  if (!byDecimals) {
    byDecimals = new Map()
    forms.set(locale, byDecimals)
  }
  let form = byDecimals.get(decimals)
  if (!form) {
    // No fixed count: as many decimals as the value has, as String would write it.
    const digits = decimals === null ? { maximumFractionDigits: 20 } : { minimumFractionDigits: decimals, maximumFractionDigits: decimals }
    form = { format: new Intl.NumberFormat(locale, digits), texts: new Map() }
    byDecimals.set(decimals, form)
  }
  return form
}

// A live figure mostly reads as it did a moment ago (a whole degree, a tenth of one), and each
// text from the locale's formatter is a walk through its rules and data. A form keeps the texts
// it wrote by what decides them: the number's sign and its magnitude rounded to the form's
// decimals. The format rounds the number's shortest decimal form (what String writes), halves away
// from zero; below a million, with at most three decimals, that and the rounding of the number
// itself part only at a half, so a number within a whisker of one, and zero (0 and -0 read
// apart), go to the formatter every time, as does any other number. A form keeps at most
// KEPT_TEXTS texts and starts afresh beyond.
const KEPT_TEXTS = 512
const KEPT_DECIMALS = 3
const KEPT_BELOW = 1e6
const NEAR_HALF = 1e-4

/** The key of the text `value` has with `decimals` decimals, or null: not kept. */
function textKey(value, decimals) {
  if (value === 0 || !Number.isInteger(decimals) || decimals < 0 || decimals > KEPT_DECIMALS) return null
  const magnitude = Math.abs(value)
  if (!(magnitude < KEPT_BELOW)) return null
  const scaled = magnitude * 10 ** decimals
  const whole = Math.floor(scaled)
  if (Math.abs(scaled - whole - 0.5) < NEAR_HALF) return null
  const rounded = scaled - whole > 0.5 ? whole + 1 : whole
  return value < 0 ? -rounded - 1 : rounded
}

/**
 * The number with exactly `decimals` decimals in the locale's marks, rounded as toFixed rounds (with
 * `decimals` null, as many as it has);
 * null, undefined and what is no finite number read as the empty text (callers show their own dash).
 */
export function numberText(value, decimals = 0, locale = currentLocale.value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return ''
  const form = numberForm(locale, decimals)
  const key = textKey(value, decimals)
  if (key === null) return form.format.format(value)
  let text = form.texts.get(key)
  if (text === undefined) {
    text = form.format.format(value)
    if (form.texts.size >= KEPT_TEXTS) form.texts.clear()
    form.texts.set(key, text)
  }
  return text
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
