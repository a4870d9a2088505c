// Coffee profiles between the cloud, the local store and the outbox.
import { cloudDeletedMs, cloudNumber, cloudText, cloudTimeMs, cloudWhole } from '../cloud/cloudRowValues.js'

const NUMBER_TARGETS = ['default_green_weight', 'target_charge_temperature', 'target_drop_temperature', 'target_loss_percent']
const WHOLE_TARGETS = [
  'target_development_time_seconds',
  'target_first_crack_time_seconds',
  'target_agtron_whole',
  'target_agtron_ground',
]
const JSON_FIELDS = ['compatible_roaster_ids', 'curve_points', 'machine_settings']

/** The fields of a profile made here, in the order the store and the cloud read them. */
export const LOCAL_PROFILE_FIELDS = Object.freeze([
  'name',
  'description',
  'is_active',
  'default_green_weight',
  'target_charge_temperature',
  'target_drop_temperature',
  'target_development_time_seconds',
  'target_first_crack_time_seconds',
  'target_loss_percent',
  'target_agtron_whole',
  'target_agtron_ground',
  'compatible_roaster_ids',
  'curve_points',
  'machine_settings',
])

const orNull = (value) => (value === undefined ? null : value)

/**
 * One cloud profile as the store reads it. The store takes whole numbers only for the time and
 * Agtron targets and refuses the whole batch for one fractional value, so those are rounded here
 * (and one no store column can hold, such as 1e308 or a text, is absent);
 * a profile that says nothing about being active is active, as it is for the store itself.
 */
export function mapCloudProfile(row, pulledAt) {
  const mapped = { id: row.id, name: row.name }
  if (row.description !== undefined) mapped.description = cloudText(row.description)
  mapped.is_active = row.is_active === undefined || row.is_active === null ? true : Boolean(row.is_active)
  for (const key of NUMBER_TARGETS) mapped[key] = cloudNumber(row[key])
  for (const key of WHOLE_TARGETS) {
    if (row[key] !== undefined) mapped[key] = cloudWhole(row[key])
  }
  for (const key of JSON_FIELDS) mapped[key] = orNull(row[key])
  mapped.created_at = cloudTimeMs(row.created_at, pulledAt)
  mapped.updated_at = cloudTimeMs(row.updated_at, pulledAt)
  mapped.deleted_at = cloudDeletedMs(row.deleted_at, pulledAt)
  return mapped
}

function jsonTextOrNull(value) {
  return value === undefined || value === null ? null : JSON.stringify(value)
}

/** The store's input for a profile made here: the JSON fields as their text, targets unrounded. */
export function localProfileInput(profile) {
  const input = {}
  for (const key of LOCAL_PROFILE_FIELDS) {
    if (key === 'is_active') input[key] = profile.is_active ?? true
    else if (JSON_FIELDS.includes(key)) input[key] = jsonTextOrNull(profile[key])
    else input[key] = orNull(profile[key])
  }
  return input
}

/** What the cloud receives for a profile made here: the same 14 keys, the JSON fields as values. */
export function profileOutboxPayload(profile) {
  const payload = {}
  for (const key of LOCAL_PROFILE_FIELDS) {
    payload[key] = key === 'is_active' ? (profile.is_active ?? true) : orNull(profile[key])
  }
  return payload
}

/** The reference curve of a profile: { samples, events } when its curve_points hold samples, else null. */
export function profileCurve(curvePoints) {
  let value = curvePoints
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value)
    } catch {
      return null
    }
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null
  const samples = Array.isArray(value.samples) ? value.samples.filter((s) => s && typeof s === 'object') : []
  if (samples.length === 0) return null
  const events = Array.isArray(value.events) ? value.events.filter((e) => e && typeof e === 'object') : []
  return { samples, events }
}
