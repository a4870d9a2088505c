// The finished roast as it is stored and sent to the cloud, and the start of a scheduled batch.
// Pure: the session hands in what it recorded. Key order is part of the record: the stored text
// and the cloud body are the same text.
import { PRE_ROLL_SECONDS } from '../live/liveSamples.js'
import { markSecond, secondsBetween } from '../roastTime.js'
import { roastLossPct } from '../schedule/weighing.js'

const orNull = (value) => (value === undefined ? null : value)

/** The setpoint in force at time t: the last one at or before t, or null before the first. */
export function setpointAt(setpoints, t) {
  let found = null
  for (const setpoint of setpoints) {
    if (setpoint.t <= t) found = setpoint
    else break
  }
  return found
}

const isoOrNull = (ms) => (typeof ms === 'number' && Number.isFinite(ms) ? new Date(ms).toISOString() : null)

/** Loss in percent with one decimal, or null without both weights. */
export function weightLossPct(greenKg, roastedKg) {
  if (!(greenKg > 0) || typeof roastedKg !== 'number' || !Number.isFinite(roastedKg)) return null
  return roastLossPct(greenKg, roastedKg)
}

// The roast's own curve: from the pre-roll before the charge to the drop, in rising time. The
// buffer runs on after the drop while the batch is weighed out, and those readings are no part of it.
function roastSamples(samples, chargeDriverElapsed, setpoints, dropSeconds) {
  const offset = chargeDriverElapsed ?? 0
  const end = typeof dropSeconds === 'number' && Number.isFinite(dropSeconds) ? dropSeconds : Infinity
  const out = []
  let previous = -Infinity
  for (const sample of samples) {
    const t = sample.elapsedSeconds - offset
    if (!(t >= -PRE_ROLL_SECONDS) || t > end || !(t > previous)) continue
    previous = t
    const manual = setpointAt(setpoints, t)
    const fill = (value, key) => (value === null || value === undefined ? (manual ? manual[key] : 0) : value)
    out.push({
      t,
      bt: sample.btC,
      et: sample.etC,
      ror: sample.rorCPerMin,
      gas: fill(sample.gasPct, 'gas'),
      fan: fill(sample.fanPct, 'fan'),
      drum: fill(sample.drumRpm, 'drum'),
    })
  }
  return out
}

/**
 * session: { uuid, context, events, setpoints, samples, chargeDriverElapsed }
 * options: { instanceUuid, roastedWeightKg, notes }
 */
export function roastCompletePayload(session, { instanceUuid = null, roastedWeightKg = null, notes = null } = {}) {
  const context = session.context ?? {}
  const eventOf = (type) => session.events.find((event) => event.type === type) ?? null
  const timeOf = (type) => eventOf(type)?.timeSeconds ?? null
  const total = timeOf('drop') ?? 0
  const firstCrack = timeOf('firstCrackStart')
  // From the marks' whole seconds, as every screen works the ratio out.
  const wholeTotal = markSecond(total)
  const developmentRatio =
    firstCrack !== null && wholeTotal > 0 ? Math.min(1, Math.max(0, secondsBetween(firstCrack, total) / wholeTotal)) : null
  const green = orNull(context.targetGreenKg)
  const roasted = typeof roastedWeightKg === 'number' && Number.isFinite(roastedWeightKg) ? roastedWeightKg : null
  return {
    didadir_event_uuid: session.uuid,
    instance_uuid: instanceUuid,
    live_session_uuid: session.uuid,
    roast_schedule_id: orNull(context.scheduleId),
    // A schedule planned here names itself by its local uuid until the cloud has given it an id.
    didadir_local_schedule_uuid: orNull(context.scheduleLocalUuid),
    dry_inventory_id: orNull(context.dryInventoryId),
    bean_id: orNull(context.beanId),
    roast_profile_id: orNull(context.profileId),
    operator_user_id: null,
    started_at: isoOrNull(eventOf('charge')?.timestampMs),
    dropped_at: isoOrNull(eventOf('drop')?.timestampMs),
    total_seconds: total,
    dry_end_seconds: timeOf('dryEnd'),
    first_crack_start_seconds: firstCrack,
    first_crack_end_seconds: timeOf('firstCrackEnd'),
    drop_seconds: total,
    development_ratio: developmentRatio,
    green_weight_kg: green,
    roasted_weight_kg: roasted,
    weight_loss_pct: weightLossPct(green, roasted),
    samples: roastSamples(session.samples, session.chargeDriverElapsed, session.setpoints, timeOf('drop')),
    setpoints: session.setpoints.filter((s) => s.t >= -PRE_ROLL_SECONDS).map(({ t, gas, fan, drum }) => ({ t, gas, fan, drum })),
    events: session.events.map((event) => ({
      type: event.type,
      time_seconds: event.timeSeconds,
      timestamp_ms: event.timestampMs,
    })),
    meta: {
      bean_name: orNull(context.beanName),
      profile_name: orNull(context.profileName),
      machine_name: orNull(context.machineName),
      operator_name: orNull(context.operatorName),
      batch_number: orNull(context.batchNumber),
      notes: orNull(notes),
    },
  }
}

export function scheduleStartPayload({ context, instanceUuid, uuid }) {
  return {
    schedule_id: orNull(context?.scheduleId),
    didadir_local_schedule_uuid: orNull(context?.scheduleLocalUuid),
    instance_uuid: instanceUuid,
    live_session_uuid: uuid,
    didadir_event_uuid: uuid,
  }
}

/** Minutes and seconds of the roast clock, each two digits: "00:00" for nothing. */
export function clockText(seconds) {
  const whole = Math.max(0, markSecond(seconds) ?? 0)
  return `${String(Math.floor(whole / 60)).padStart(2, '0')}:${String(whole % 60).padStart(2, '0')}`
}

/**
 * Drying, maillard and development in whole seconds from the event times and the current roast
 * time, each counted between the marks as the roast clock shows them.
 */
export function phaseDurations(timeOf, now) {
  const c = timeOf('charge') ?? 0
  const d = timeOf('dryEnd')
  const f = timeOf('firstCrackStart')
  const p = timeOf('drop')
  const between = (from, to) => secondsBetween(from, to) ?? 0
  return {
    drying: d !== null ? between(c, d) : between(c, now),
    maillard: d !== null ? (f !== null ? between(d, f) : between(d, now)) : 0,
    development: f !== null ? (p !== null ? between(f, p) : between(f, now)) : 0,
  }
}
