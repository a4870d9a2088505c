// What the active roast view derives from the session, the schedule and the hardware: pure
// functions, so the view only wires them to its state.
import { kgInUnit } from '../units/weightShown.js'
import { roastTimeText, secondsBetween } from '../roastTime.js'
import { MISSING } from '../units/formatters.js'
import { numberText, percentText } from '../../i18n/figureText.js'

export const CHART_END_SECONDS = 780

/**
 * The end of the live chart's time axis: at least CHART_END_SECONDS, and wider, by whole minutes, to
 * keep half a minute past the newest point in view (a long roast, or a long preheat before a charge).
 */
export function liveChartEnd(timex) {
  const last = timex.length > 0 ? timex[timex.length - 1] : null
  if (typeof last !== 'number' || !Number.isFinite(last)) return CHART_END_SECONDS
  return Math.max(CHART_END_SECONDS, Math.ceil((last + 30) / 60) * 60)
}
export const FADER_MAX = Object.freeze({ gas: 100, fan: 100, drum: 120 })
export const MACHINE_KEYS = Object.freeze(['gas', 'fan', 'drum'])
const SAMPLE_FIELD = { gas: 'gasPct', fan: 'fanPct', drum: 'drumRpm' }
const PHASE_LABEL_MIN_PCT = 8

/** The number of the schedule row a batch belongs to: its own number, else parsed from the local uuid text. */
export function boundScheduleNum(context) {
  if (!context) return null
  if (Number.isInteger(context.scheduleNum)) return context.scheduleNum
  if (context.scheduleId !== null && context.scheduleId !== undefined) return context.scheduleId
  const parsed = Number.parseInt(context.scheduleLocalUuid ?? '', 10)
  return Number.isInteger(parsed) && String(parsed) === String(context.scheduleLocalUuid).trim() ? parsed : null
}

/** The value a machine fader shows when the newest sample carries it, else null (manual fader). */
export function fedMachineValue(sample, key) {
  const value = sample?.[SAMPLE_FIELD[key]]
  return typeof value === 'number' && Number.isFinite(value) ? value : null
}

/** A typed fader value kept inside its range; text that is no number keeps `fallback`. */
export function clampFader(key, value, fallback = 0) {
  const number = Number(value)
  if (value === '' || value === null || !Number.isFinite(number)) return fallback
  return Math.min(FADER_MAX[key], Math.max(0, number))
}

const dateKey = (row) => `${row.date || '9999-99-99'}T${/^\d{2}:\d{2}$/.test(row.time ?? '') ? row.time : '99:99'}`

// A batch whose roast has ended: roasted and waiting for its weigh-in, or weighed in as well.
const FINISHED = new Set(['roasted', 'done'])
export const isFinishedRow = (row) => FINISHED.has(row?.status)

/** The roast view's schedule list: the bound row and the rows of the day's work, active first, finished last. */
export function roastScheduleRows(rows, boundNum) {
  const shown = rows.filter((row) => {
    if (row.num === boundNum) return true
    if (row.status === 'cancelled') return false
    return ['active', 'done', 'roasted'].includes(row.status) || row.weightState === 'weighed_out'
  })
  const group = (row) => (row.status === 'active' ? 0 : isFinishedRow(row) ? 2 : 1)
  return shown.sort((a, b) => group(a) - group(b) || dateKey(a).localeCompare(dateKey(b)))
}

/**
 * The roast time of a finished schedule row: the cloud's actual time when it sends one, else the
 * time of the roast stored here for that batch (matched by the cloud schedule id or by the local
 * schedule's uuid; `history` is the roast history's rows), else null.
 */
export function finishedRoastTime(row, history) {
  const actual = typeof row.actualTime === 'string' ? row.actualTime.trim() : ''
  if (actual !== '' && actual !== MISSING) return actual
  const stored = (history ?? []).find(
    (roast) =>
      roast.localUuid &&
      typeof roast.durationSeconds === 'number' &&
      ((row.num > 0 && roast.num === row.num) || (row.localUuid && roast.scheduleLocalUuid === row.localUuid)),
  )
  return stored ? roastTimeText(stored.durationSeconds) : null
}

/** The target profile's points ({t, bt} by ascending t) from its curve_points JSON, or null. */
export function targetPoints(curvePoints) {
  let value = curvePoints
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value)
    } catch {
      return null
    }
  }
  const samples = Array.isArray(value?.samples) ? value.samples : []
  const points = samples
    .filter((s) => s && typeof s === 'object' && Number.isFinite(s.t) && typeof s.bt === 'number' && Number.isFinite(s.bt))
    .map((s) => ({ t: s.t, bt: s.bt }))
    .sort((a, b) => a.t - b.t)
  return points.length > 0 ? points : null
}

/** The target at chart time x: held flat before the first and after the last point, linear between. */
export function targetAt(points, x) {
  if (x <= points[0].t) return points[0].bt
  const last = points[points.length - 1]
  if (x >= last.t) return last.bt
  let lo = 0
  let hi = points.length - 1
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1
    if (points[mid].t <= x) lo = mid
    else hi = mid
  }
  const a = points[lo]
  const b = points[hi]
  if (b.t === a.t) return a.bt
  return a.bt + ((b.bt - a.bt) * (x - a.t)) / (b.t - a.t)
}

/**
 * The lanes a manual fader drives take the setpoint in force at each time (the manual value before
 * the first); `target` takes the overlay. Writes into `curve` in place.
 */
export function overlayCurve(curve, { manualKeys, setpoints, manual, points }) {
  const n = curve.timex.length
  if (manualKeys.length > 0) {
    // The setpoints and the manual values are read once, before the walk: the view hands them in
    // as reactive proxies, and a read through a proxy at each of thousands of points for each lane
    // cost more than the rest of the refresh.
    const before = manualKeys.map((key) => manual[key])
    const times = Array.from(setpoints, (setpoint) => setpoint.t)
    const steps = Array.from(setpoints, (setpoint) => manualKeys.map((key, k) => setpoint[key] ?? before[k]))
    const lanes = manualKeys.map((key) => curve[key])
    const timex = curve.timex
    // One walk through the setpoints beside the times, which rise (a search from the first
    // setpoint at each of thousands of points would cost the refresh points × setpoints). A time
    // that does not rise (a restarted feed) starts the walk again.
    let next = 0
    let inForce = before
    let previous = -Infinity
    for (let i = 0; i < n; i++) {
      const t = timex[i]
      if (!(t >= previous)) {
        next = 0
        inForce = before
      }
      previous = t
      while (next < times.length && times[next] <= t) inForce = steps[next++]
      for (let k = 0; k < lanes.length; k++) lanes[k][i] = inForce[k]
    }
  }
  if (points) for (let i = 0; i < n; i++) curve.target[i] = targetAt(points, curve.timex[i])
  return curve
}

/** The chart curve without samples: the setpoints as steps up to the current roast time. */
export function setpointCurve({ setpoints, manual, now, idle, points }) {
  const curve = { timex: [], bt: [], et: [], ror: [], target: [], gas: [], fan: [], drum: [] }
  const push = (t, values) => {
    curve.timex.push(t)
    for (const key of ['bt', 'et', 'ror']) curve[key].push(NaN)
    curve.target.push(points ? targetAt(points, t) : 0)
    for (const key of MACHINE_KEYS) curve[key].push(values[key])
  }
  if (setpoints.length > 0) {
    for (const setpoint of setpoints) push(setpoint.t, setpoint)
    const last = setpoints[setpoints.length - 1]
    if (now > last.t) push(now, last)
  } else if (!idle) {
    push(0, manual)
    push(Math.max(1, now), manual)
  }
  return curve
}

/**
 * Drying, maillard and development as shares of the roast in percent to one decimal, and whether
 * each shows its label. Each share is worked out on its own from the phases' whole seconds, the
 * way the roast detail works out the development ratio, so the development share reads the same
 * figure there and here (a remainder of 100 less the rounded others would not).
 */
export function phaseSegments({ drying, maillard, development }) {
  const sum = drying + maillard + development
  const share = (seconds) => (sum > 0 ? Math.round((Math.max(0, seconds) / sum) * 1000) / 10 : 0)
  return [
    { key: 'drying', seconds: drying },
    { key: 'maillard', seconds: maillard },
    { key: 'development', seconds: development },
  ].map((segment) => {
    const pct = share(segment.seconds)
    return { ...segment, pct, labelled: sum > 0 && pct >= PHASE_LABEL_MIN_PCT }
  })
}

// The unit each shown metric carries; the labels are the catalogue's roast.live.sensors.<metric>.
const SENSOR_UNITS = Object.freeze({
  ibts: 'temp',
  inlet: 'temp',
  exhaust: 'temp',
  drum: 'temp',
  ambient: 'temp',
  cooling_tray: 'temp',
  pressure: '',
  humidity: '%',
  vacuum: '',
  burner: '%',
})

/** One readout per known metric of the latest channel list; a later channel of a metric wins. */
export function sensorReadouts(channels) {
  const byMetric = new Map()
  for (const channel of Array.isArray(channels) ? channels : []) {
    const kind = SENSOR_UNITS[channel?.metric]
    if (kind === undefined || typeof channel.value !== 'number' || !Number.isFinite(channel.value)) continue
    const unit = kind === 'temp' ? (channel.unit === 'F' ? '°F' : '°C') : kind
    byMetric.set(channel.metric, { metric: channel.metric, value: numberText(Math.round(channel.value * 10) / 10, 1), unit })
  }
  return [...byMetric.values()]
}

/** m:ss of whole seconds (rounded down). */
export function minutesSeconds(seconds) {
  return roastTimeText(Math.max(0, Number(seconds) || 0))
}

/** The development time beside first crack: "+m:ss" from the first crack's mark to `end`'s (the drop, else now). */
export function developmentText(firstCrack, end) {
  return `+${minutesSeconds(secondsBetween(firstCrack, end))}`
}

/** A phase bar segment's label: its share and its duration. */
export function phaseLabel(segment) {
  return `${percentText(segment.pct, null)} · ${minutesSeconds(segment.seconds)}`
}

/**
 * The loss-based prefill of the roasted weight: from the newest stored roast of the same profile
 * and coffee whose green weight is within 0.01 kg of this batch's, to two decimals of the chosen
 * unit. `roasts` newest first.
 */
export function roastedPrefill(roasts, { profileName, beanName, greenKg }, weightUnit = 'metric') {
  if (!(greenKg > 0)) return ''
  const match = (roasts ?? []).find(
    (roast) =>
      roast.profileName === profileName &&
      roast.beanName === beanName &&
      typeof roast.greenWeightKg === 'number' &&
      Math.abs(roast.greenWeightKg - greenKg) <= 0.01 + 1e-9 &&
      typeof roast.weightLossPct === 'number',
  )
  return match ? kgInUnit(greenKg * (1 - match.weightLossPct / 100), weightUnit).toFixed(2) : ''
}
