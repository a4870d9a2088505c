// How a roast time reads wherever it is shown (the live clock and buttons, the history, the detail,
// the chart markers): minutes, a colon and two-digit seconds, rounded down to the whole second as
// the roast clock counts them, so one moment never reads as two different times.
import { MISSING } from './units/formatters.js'

/** 146.6 s → "2:26"; the dash for no time. */
export function roastTimeText(seconds) {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return MISSING
  const whole = Math.floor(Math.abs(seconds))
  const sign = seconds < 0 && whole > 0 ? '-' : ''
  return `${sign}${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`
}
