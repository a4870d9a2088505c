// What the roast detail reads out of a stored roast: its curve, its recorded events and the
// figures of its analysis strip, and the roasts it can be compared with.
import { curveFromSamples } from '../../chart/referenceCurve.js'
import { chartEndSeconds } from '../profiles/profileTable.js'
import { bordersGap, feedGapSeconds } from '../feedGaps.js'
import { developmentPercent, secondsBetween } from '../roastTime.js'
import { MISSING } from '../units/formatters.js'

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value)
const list = (value) => (Array.isArray(value) ? value : [])

export const COMPARE_MAX = 4
export const COMPARE_RECENT = 10
export const COMPARE_COLORS = Object.freeze(['#e879f9', '#38bdf8', '#fb923c', '#a3e635', '#f472b6', '#22d3ee', '#c084fc', '#facc15'])
export const REFERENCE_COLOR = '#94a3b8'
export const TURNING_POINT_COLOR = '#5eead4'

/** The parsed payload of a `roasts_get` answer, or null when there is none or it is no JSON object. */
export function roastPayload(detail) {
  if (!detail || typeof detail.payload !== 'string') return null
  try {
    const payload = JSON.parse(detail.payload)
    return payload && typeof payload === 'object' && !Array.isArray(payload) ? payload : null
  } catch {
    return null
  }
}

/** The recorded events with a time; a roast that recorded none has none (nothing is made up). */
export function recordedEvents(payload) {
  return list(payload?.events).filter((event) => event && typeof event.type === 'string' && isNumber(event.time_seconds))
}

/** { samples, curve, xMax, events } of a payload; curve is null without samples. */
export function roastCurve(payload) {
  const samples = list(payload?.samples).filter((sample) => sample && typeof sample === 'object')
  const events = recordedEvents(payload)
  if (samples.length === 0) return { samples, curve: null, xMax: 0, events }
  const curve = curveFromSamples(samples)
  return { samples, curve, xMax: chartEndSeconds(curve.timex[curve.timex.length - 1]), events }
}

const eventTime = (events, type) => events.find((event) => event.type === type)?.time_seconds ?? null

/**
 * The sample with the lowest bean temperature, when it lies in the first 60 % of at least 3 samples
 * of the roast itself (from the charge on: the pre-roll before it is the drum, not the beans).
 */
export function turningPoint(curveSamples) {
  const samples = curveSamples.filter((sample) => isNumber(sample.t) && sample.t >= 0)
  if (samples.length < 3) return null
  let lowest = -1
  samples.forEach((sample, i) => {
    if (isNumber(sample.bt) && (lowest < 0 || sample.bt < samples[lowest].bt)) lowest = i
  })
  if (lowest < 0 || lowest > 0.6 * samples.length) return null
  // The lowest reading beside a gap in the feed is where the feed stopped or came back: the beans
  // turned somewhere in the gap, where nothing was measured.
  const times = samples.map((sample) => sample.t)
  if (bordersGap(times, lowest, feedGapSeconds(times))) return null
  return { t: samples[lowest].t, bt: samples[lowest].bt }
}

/** Drop less charge (a missing charge counts as 0); without a drop, the last sample's time. */
export function totalRoastSeconds(events, samples) {
  const drop = eventTime(events, 'drop')
  if (drop !== null) return secondsBetween(eventTime(events, 'charge') ?? 0, drop)
  const last = samples[samples.length - 1]
  return last && isNumber(last.t) ? last.t : null
}

/** Development after first crack as a share of the roast, in percent to one decimal; null without both marks. */
export function developmentRatio(events) {
  return developmentPercent({
    charge: eventTime(events, 'charge') ?? 0,
    firstCrack: eventTime(events, 'firstCrackStart'),
    drop: eventTime(events, 'drop'),
  })
}

const hasMachine = (row) => Boolean(row.machine) && row.machine !== MISSING

/**
 * The roasts of the same coffee that can be drawn beside this one, newest first, and the ones in
 * scope: all of them, or the most recent ten (on this roast's machine when it names one).
 */
export function compareCandidates(roast, history, showAll) {
  const candidates = history
    .filter((row) => row.localUuid && row.localUuid !== roast.localUuid && row.coffee === roast.coffee)
    .sort((a, b) => b.sortKey.localeCompare(a.sortKey))
  if (showAll) return { candidates, shown: candidates, scope: 'all' }
  const onMachine = hasMachine(roast)
  const pool = onMachine ? candidates.filter((row) => row.machine === roast.machine) : candidates
  return { candidates, shown: pool.slice(0, COMPARE_RECENT), scope: onMachine ? 'machine' : 'recent' }
}

/** Name of a compared curve: its batch, else its date, else the generic word. */
export function compareName(row, fallback) {
  if (row.batch && row.batch !== MISSING) return row.batch
  if (row.date && row.date !== MISSING) return row.date
  return fallback
}

/** The coffee profile a roast followed: the one whose name matches its profile name, case and spaces aside. */
export function referenceProfileFor(profileName, profiles) {
  const wanted = typeof profileName === 'string' ? profileName.trim().toLowerCase() : ''
  if (!wanted || wanted === MISSING) return null
  return profiles.find((profile) => String(profile.name ?? '').trim().toLowerCase() === wanted) ?? null
}
