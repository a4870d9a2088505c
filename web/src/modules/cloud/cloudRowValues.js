// Reading values of the rows the cloud answers with, by the rules every pulled table shares.

/** Cloud lists may hold anything; only objects are records. */
export const isCloudRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)

/** A date-time text as milliseconds; absent, empty or unreadable means the moment of the pull. */
export function cloudTimeMs(value, pulledAt) {
  if (typeof value !== 'string' || value === '') return pulledAt
  const ms = Date.parse(value)
  return Number.isFinite(ms) ? ms : pulledAt
}

/** Like cloudTimeMs, except that an absent or empty deletion time means "not deleted" (null). */
export function cloudDeletedMs(value, pulledAt) {
  if (value === undefined || value === null || value === '') return null
  return cloudTimeMs(value, pulledAt)
}

/** A number, or a text read as a decimal number from its start; anything not finite is null. */
export function cloudNumber(value) {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number.parseFloat(value) : NaN
  return Number.isFinite(n) ? n : null
}

/** A finite number rounded to a whole one, halves away from zero; anything else as it is. */
export function roundedWhole(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return value
  return Math.sign(value) * Math.round(Math.abs(value))
}

/**
 * A whole number the store can hold: a finite number within the range a page counts exactly,
 * rounded; anything else (a text, 1e308, NaN) is null.
 */
export function cloudWhole(value) {
  if (typeof value !== 'number' || !Number.isFinite(value) || Math.abs(value) > Number.MAX_SAFE_INTEGER) return null
  return roundedWhole(value)
}

/** A text as it is; anything else is null. */
export const cloudText = (value) => (typeof value === 'string' ? value : null)

/** The text of a failure, whether it came as an Error or as the native side's plain text. */
export function failureMessage(error) {
  if (error && typeof error.message === 'string' && error.message) return error.message
  return String(error)
}
