// Cuppings between the cloud, the local store, the outbox and the form.
import { cloudDeletedMs, cloudNumber, cloudText, cloudTimeMs, cloudWhole } from '../cloud/cloudRowValues.js'
import { computeTotalScore, cuppingScoreAttributes } from './cuppingScore.js'

const SCORE_KEYS = [...cuppingScoreAttributes.map((a) => a.key), 'total_score']
// The cloud's values in the kinds the store holds: a value of another kind, or a number no store
// column can hold, reads as absent, so one odd row never keeps the others out.
const WHOLE_FIELDS = ['roast_schedule_id', 'bean_id', 'cupper_user_id', 'defect_taints', 'defect_faults']
const TEXT_FIELDS = ['coffee_name_snapshot', 'cupper_name_snapshot', 'roast_label_snapshot', 'cupping_date', 'brew_method', 'notes']

/** The fields of a cupping made here, in the order the store reads them. */
export const LOCAL_CUPPING_FIELDS = Object.freeze([
  'roast_schedule_id',
  'schedule_local_uuid',
  'bean_id',
  'cupper_user_id',
  'coffee_name_snapshot',
  'cupper_name_snapshot',
  'roast_label_snapshot',
  'cupping_date',
  'brew_method',
  ...cuppingScoreAttributes.map((a) => a.key),
  'total_score',
  'defect_taints',
  'defect_faults',
  'notes',
  'flavor_descriptors',
])

/** What the cloud receives for a cupping made here, in this order: no total (the cloud computes it)
 * and no local link to a schedule. */
export const CUPPING_PAYLOAD_FIELDS = Object.freeze(
  LOCAL_CUPPING_FIELDS.filter((key) => key !== 'schedule_local_uuid' && key !== 'total_score'),
)

// A cupping of a roast whose schedule the cloud does not know yet names that schedule by its local
// uuid here; the outbox drain puts the schedule's cloud id in its place once there is one.
export const LOCAL_SCHEDULE_REFERENCE = 'didadir_local_schedule_uuid'

const orNull = (value) => (value === undefined ? null : value)

export function mapCloudCupping(row, pulledAt) {
  const mapped = { id: row.id }
  for (const key of WHOLE_FIELDS) {
    if (row[key] !== undefined) mapped[key] = cloudWhole(row[key])
  }
  for (const key of TEXT_FIELDS) {
    if (row[key] !== undefined) mapped[key] = cloudText(row[key])
  }
  for (const key of SCORE_KEYS) mapped[key] = cloudNumber(row[key])
  mapped.flavor_descriptors = orNull(row.flavor_descriptors)
  mapped.created_at = cloudTimeMs(row.created_at, pulledAt)
  mapped.updated_at = cloudTimeMs(row.updated_at, pulledAt)
  mapped.deleted_at = cloudDeletedMs(row.deleted_at, pulledAt)
  return mapped
}

/** The store's input: the total computed here, whatever the cupping carried; descriptors as text. */
export function localCuppingInput(cupping) {
  const input = {}
  for (const key of LOCAL_CUPPING_FIELDS) input[key] = orNull(cupping[key])
  input.total_score = computeTotalScore(cupping)
  const descriptors = cupping.flavor_descriptors
  input.flavor_descriptors = descriptors === undefined || descriptors === null ? null : JSON.stringify(descriptors)
  return input
}

export function cuppingOutboxPayload(cupping) {
  const payload = {}
  for (const key of CUPPING_PAYLOAD_FIELDS) payload[key] = orNull(cupping[key])
  if (payload.roast_schedule_id === null && cupping.schedule_local_uuid) {
    payload[LOCAL_SCHEDULE_REFERENCE] = cupping.schedule_local_uuid
  }
  return payload
}

/** Today in the local calendar as YYYY-MM-DD: a cupping late in the evening belongs to that day. */
export function localDateText(date = new Date()) {
  const pad = (n) => String(n).padStart(2, '0')
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}

export function initialCuppingForm(today = localDateText()) {
  return {
    roast_schedule_id: null,
    schedule_local_uuid: null,
    coffee_name_snapshot: null,
    roast_label_snapshot: null,
    cupping_date: today,
    brew_method: null,
    fragrance_aroma: 7.5,
    flavor: 7.5,
    aftertaste: 7.5,
    acidity: 7.5,
    body: 7.5,
    balance: 7.5,
    uniformity: 10,
    clean_cup: 10,
    sweetness: 10,
    overall: 7.5,
    defect_taints: 0,
    defect_faults: 0,
    notes: '',
  }
}

export const BREW_METHODS = Object.freeze([
  { value: 'cupping_bowl', label: 'Cupping bowl' },
  { value: 'v60', label: 'V60' },
  { value: 'aeropress', label: 'Aeropress' },
  { value: 'espresso', label: 'Espresso' },
  { value: 'french_press', label: 'French press' },
])

const latestKey = (cupping) => `${cupping.cupping_date ?? ''}T${cupping.updated_at}`

/** The live cupping of a roast schedule that was dated, then updated, last; later in the list wins a tie. */
export function latestCuppingOf(cuppings, roastScheduleId) {
  let latest = null
  for (const cupping of cuppings) {
    if (cupping.deleted_at !== null && cupping.deleted_at !== undefined) continue
    if (cupping.roast_schedule_id !== roastScheduleId) continue
    if (latest === null || latestKey(cupping) >= latestKey(latest)) latest = cupping
  }
  return latest
}

/** What the form takes over from an earlier cupping of the same roast. */
export function prefillFrom(earlier) {
  const copied = {}
  for (const { key } of cuppingScoreAttributes) {
    if (typeof earlier[key] === 'number') copied[key] = earlier[key]
  }
  copied.defect_taints = earlier.defect_taints ?? 0
  copied.defect_faults = earlier.defect_faults ?? 0
  copied.brew_method = earlier.brew_method ?? null
  copied.notes = earlier.notes ?? ''
  return copied
}
