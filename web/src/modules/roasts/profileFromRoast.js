// A new coffee profile taken from a stored roast: its name proposal and the targets of its curve.
import { markSecond, secondsBetween } from '../roastTime.js'
import { MISSING } from '../units/formatters.js'
import { parseWeightKg } from '../units/weightText.js'

const isNumber = (value) => typeof value === 'number' && Number.isFinite(value)
const list = (value) => (Array.isArray(value) ? value : [])

/** The proposed name: "<coffee> profile", else "Profile from <row id>" (words from the catalogue). */
export function proposedProfileName(roast, words) {
  if (!roast) return words.saved
  if (roast.coffee && roast.coffee !== MISSING) return words.ofCoffee(roast.coffee)
  return words.fromRow(roast.id)
}

function firstNumberIn(text) {
  const match = /-?\d+(?:[.,]\d+)?/.exec(String(text ?? ''))
  return match ? Number(match[0].replace(',', '.')) : null
}

/** The targets of a profile made from a roast's payload (null when it could not be read) and its row. */
export function profileTargets(payload, roast) {
  const samples = list(payload?.samples)
    .filter((sample) => sample && isNumber(sample.bt))
    .map((sample, index) => ({ sample, index }))
    .sort((a, b) => (isNumber(a.sample.t) ? a.sample.t : 0) - (isNumber(b.sample.t) ? b.sample.t : 0) || a.index - b.index)
    .map(({ sample }) => sample)
  const firstCrack = isNumber(payload?.first_crack_start_seconds) ? payload.first_crack_start_seconds : null
  const drop = isNumber(payload?.drop_seconds) ? payload.drop_seconds : isNumber(payload?.total_seconds) ? payload.total_seconds : null
  // The row's own kilograms: its weight text reads in the chosen unit, rounded for reading.
  const weight = isNumber(payload?.green_weight_kg) ? payload.green_weight_kg : isNumber(roast?.weightInKg) ? roast.weightInKg : parseWeightKg(roast?.weightIn)
  const loss = isNumber(payload?.weight_loss_pct) ? payload.weight_loss_pct : firstNumberIn(roast?.loss === MISSING ? '' : roast?.loss)
  // The charge temperature is the reading at the charge: the pre-roll before it is the drum
  // heating up, not the roast.
  const charged = samples.find((sample) => isNumber(sample.t) && sample.t >= 0) ?? null
  return {
    target_charge_temperature: charged ? charged.bt : null,
    target_drop_temperature: samples.length ? samples[samples.length - 1].bt : null,
    // The profile keeps the times in whole seconds as the roast clock showed them, so the profile
    // reads the first crack and the development the roast itself reads.
    target_first_crack_time_seconds: markSecond(firstCrack),
    target_development_time_seconds: firstCrack !== null && drop !== null && drop >= firstCrack ? secondsBetween(firstCrack, drop) : null,
    default_green_weight: isNumber(weight) ? weight : null,
    target_loss_percent: isNumber(loss) ? loss : null,
    curve_points: payload
      ? { samples: list(payload.samples), setpoints: list(payload.setpoints), events: list(payload.events) }
      : null,
  }
}
