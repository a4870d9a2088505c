// The rows, filters and figures of the coffee-profile screens.

import { toDateFieldValue } from '../dateFieldText.js'
import { shortDay } from '../dayText.js'
import { FIGURE_RANGES, plausibleFigure } from '../figures.js'
import { roastTimeText } from '../roastTime.js'
import { numberText, percentText } from '../../i18n/figureText.js'
import { weighedShown } from '../units/weightShown.js'

export const PROFILE_STATUSES = Object.freeze(['active', 'archived'])
export const PROFILE_SORTS = Object.freeze(['newest', 'name'])

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value)

/** Seconds as every roast time reads (585 → "9:45"); the dash without a plausible value. */
export function formatMinutesSeconds(seconds) {
  return plausibleFigure(seconds, FIGURE_RANGES.seconds) === null ? '—' : roastTimeText(seconds)
}

/**
 * A target temperature (stored in °C) as every temperature is shown: through the unit's formatter
 * (`formatTemp` of useUnits), in the chosen unit; a value outside any kiln's range reads as the dash.
 */
export function formatProfileTemp(celsius, formatTemp) {
  return plausibleFigure(celsius, FIGURE_RANGES.temperatureC) === null ? '—' : formatTemp(celsius)
}

/** range: the figure's kind (FIGURE_RANGES); a value outside it reads as the dash. */
export function formatWithUnit(value, unit, decimals = null, range = FIGURE_RANGES.kilograms) {
  if (plausibleFigure(value, range) === null) return '—'
  return unit === '%' ? percentText(value, decimals) : `${numberText(value, decimals)}${unit}`
}

/**
 * A profile's target figures as every screen shows them (the coffee profiles list and detail, and
 * the preview of a profile being saved from a roast), so a profile reads the same before and after
 * it is saved: temperatures in the chosen unit (`formatTemp` of useUnits), times as roast times,
 * the loss to one decimal and the green weight as it was weighed, in the chosen unit.
 */
export function profileFigures(profile, formatTemp, weightUnit) {
  const greenKg = plausibleFigure(profile?.default_green_weight, FIGURE_RANGES.kilograms)
  return {
    charge: formatProfileTemp(profile?.target_charge_temperature, formatTemp),
    drop: formatProfileTemp(profile?.target_drop_temperature, formatTemp),
    firstCrack: formatMinutesSeconds(profile?.target_first_crack_time_seconds),
    devTime: formatMinutesSeconds(profile?.target_development_time_seconds),
    targetLoss: formatWithUnit(profile?.target_loss_percent, '%', 1, FIGURE_RANGES.percent),
    greenWeight: greenKg === null ? '—' : weighedShown(greenKg, weightUnit),
  }
}

/** A stored time as its local calendar day, written as every screen writes a day ("Feb 2 2026"). */
export function formatLocalDate(ms) {
  if (!isNumber(ms)) return '—'
  return shortDay(toDateFieldValue(new Date(ms)))
}

/** filters: { search, status, sort }; the live profiles that pass, in the chosen order. */
export function visibleProfiles(profiles, filters, locale) {
  const needle = (filters.search ?? '').trim().toLowerCase()
  const rows = profiles.filter((profile) => {
    if (profile.deleted_at !== null && profile.deleted_at !== undefined) return false
    if (filters.status === 'active' && profile.is_active !== true) return false
    if (filters.status === 'archived' && profile.is_active !== false) return false
    if (!needle) return true
    return `${profile.name} ${profile.description ?? ''}`.toLowerCase().includes(needle)
  })
  if (filters.sort === 'name') return rows.sort((a, b) => String(a.name).localeCompare(String(b.name), locale))
  return rows.sort((a, b) => (b.created_at ?? 0) - (a.created_at ?? 0))
}

/** The last time on the chart's axis: at least 13 minutes, else the curve's end rounded up to a minute. */
export function chartEndSeconds(lastTime) {
  const end = Math.ceil(((isNumber(lastTime) ? lastTime : 0) + 30) / 60) * 60
  return Math.max(780, end)
}
