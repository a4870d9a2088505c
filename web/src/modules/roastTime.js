// How a roast time reads wherever it is shown (the live clock and buttons, the phase bar, the
// history, the detail, the save-as-profile dialog, the coffee profiles, the chart markers): every
// mark counts as the whole second the roast clock had reached when it was made, and every figure
// derived from the marks (development time, total time, development ratio, phase shares) is worked
// out from those whole seconds, so one moment never reads as two different times and the figures
// shown beside each other add up (a drop at 5:24 after a first crack at 4:18 is 1:06 of development
// on every screen).
import { MISSING } from './units/formatters.js'

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value)

/** The whole second of a mark, as the clock counts it: 258.6 s → 258 (pre-roll counts toward 0); null for no time. */
export function markSecond(seconds) {
  return isNumber(seconds) ? Math.trunc(seconds) + 0 : null
}

/** 146.6 s → "2:26"; the dash for no time. */
export function roastTimeText(seconds) {
  const mark = markSecond(seconds)
  if (mark === null) return MISSING
  const whole = Math.abs(mark)
  const sign = mark < 0 ? '-' : ''
  return `${sign}${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`
}

/** The whole seconds from one mark to a later one (never below 0); null when either is missing. */
export function secondsBetween(from, to) {
  const a = markSecond(from)
  const b = markSecond(to)
  return a === null || b === null ? null : Math.max(0, b - a)
}

/**
 * Development after first crack as a share of the roast from the charge (a missing charge counts
 * as 0) to the drop, in percent to one decimal; null without both marks or without a roast time.
 */
export function developmentPercent({ charge = 0, firstCrack, drop }) {
  const development = secondsBetween(firstCrack, drop)
  const total = secondsBetween(charge ?? 0, drop)
  if (development === null || !(total > 0)) return null
  return Math.round((Math.min(development, total) / total) * 1000) / 10
}
