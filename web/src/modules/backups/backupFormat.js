// How the data section shows a backup's size, time and reason.
import { numberText } from '../../i18n/figureText.js'

export const MISSING = '—'
const SIZE_UNITS = ['B', 'KB', 'MB', 'GB']

/** 512 → "512 B", 1536 → "1.5 KB", 10240 → "10 KB"; 0 or missing → "—". */
export function formatBackupSize(bytes) {
  let value = Number(bytes)
  if (!Number.isFinite(value) || value <= 0) return MISSING
  let unit = 0
  while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
    value /= 1024
    unit++
  }
  const digits = value >= 10 || unit === 0 ? 0 : 1
  return `${numberText(value, digits)} ${SIZE_UNITS[unit]}`
}

/** The instant in the locale's date-and-time form; 0 or missing → "—". */
export function formatBackupTime(ms, locale) {
  const value = Number(ms)
  if (!ms || !Number.isFinite(value)) return MISSING
  // A time past what a date can hold gives no exception but an invalid date: show the number.
  const date = new Date(value)
  if (Number.isNaN(date.getTime())) return String(ms)
  try {
    return date.toLocaleString(locale)
  } catch {
    return String(ms)
  }
}

const REASON_KEYS = {
  manual: 'backups.reasonManual',
  daily: 'backups.reasonDaily',
  weekly: 'backups.reasonWeekly',
  pre_reset: 'backups.reasonPreReset',
  pre_restore: 'backups.reasonPreRestore',
}

/** The catalogue key of a known reason, or null (the reason is then shown as it stands). */
export function reasonKey(reason) {
  return REASON_KEYS[reason] ?? null
}

export const RESET_WORD = 'RESET'

/** The reset button's rule: the typed word (trimmed, any case) and no unsynced changes or the override. */
export function resetAllowed({ typed, outboxPending, force }) {
  return String(typed ?? '').trim().toUpperCase() === RESET_WORD && (!(outboxPending > 0) || Boolean(force))
}
