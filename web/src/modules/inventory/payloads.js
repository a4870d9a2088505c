// The JSON texts that local inventory changes hand to the core: the row's stored data and the
// outbox payload the sync engine later sends to the cloud. Keys stand in the order the cloud and
// the screens have always seen them; `orNull` marks fields the payload always carries, null when
// the caller left them out.
import { localIsoDate } from './localDate.js'

const orNull = (value) => value ?? null

const SUPPLIER_CONTACT_KEYS = ['country', 'city', 'county', 'address', 'postcode', 'website', 'description']

const BEAN_DETAIL_KEYS = [
  'process',
  'variety',
  'producer',
  'farm_name',
  'altitude_min',
  'altitude_max',
  'harvest_year',
  'sca_score',
  'notes',
  'supplier_contact_id',
  'didadir_local_supplier_uuid',
]

// The bean fields of a bean.upsert, in the order the cloud receives them.
const BEAN_PAYLOAD_KEYS = [
  'name',
  'country',
  'supplier_contact_id',
  'didadir_local_supplier_uuid',
  'producer',
  'farm_name',
  'variety',
  'process',
  'altitude_min',
  'altitude_max',
  'harvest_year',
  'sca_score',
  'notes',
]

function pick(input, keys) {
  return Object.fromEntries(keys.map((key) => [key, orNull(input[key])]))
}

/** The supplier's name: the name when given, else the company name, trimmed. */
export function supplierName(input) {
  return String(input.name ?? input.company_name ?? '').trim()
}

export function supplierTexts(input) {
  const name = supplierName(input)
  const companyName = input.company_name ?? name
  const data = {
    is_supplier: true,
    name,
    company_name: companyName,
    office_email: orNull(input.office_email),
    office_phone: orNull(input.office_phone),
    email: orNull(input.office_email),
    phone: orNull(input.office_phone),
    ...pick(input, SUPPLIER_CONTACT_KEYS),
    archived_at: null,
  }
  const payload = {
    name,
    company_name: companyName,
    office_email: orNull(input.office_email),
    office_phone: orNull(input.office_phone),
    ...pick(input, SUPPLIER_CONTACT_KEYS),
  }
  return { name, data: JSON.stringify(data), payload: JSON.stringify(payload) }
}

export function beanCreateTexts(input) {
  const data = {
    name: input.name ?? '',
    country: input.country ?? '',
    ...pick(input, BEAN_DETAIL_KEYS),
    archived_at: null,
  }
  // Every given field wins or is appended; one given as undefined leaves the stored data without it.
  for (const [key, value] of Object.entries(input)) {
    if (value === undefined) delete data[key]
    else data[key] = value
  }
  return { data: JSON.stringify(data), payload: JSON.stringify(pick(input, BEAN_PAYLOAD_KEYS)) }
}

export function beanUpdateTexts(beanCloudId, input) {
  const patch = { name: input.name ?? '', country: input.country ?? '', ...pick(input, BEAN_DETAIL_KEYS) }
  const payload = { bean_id: orNull(beanCloudId), ...pick(input, BEAN_PAYLOAD_KEYS) }
  return { patch: JSON.stringify(patch), payload: JSON.stringify(payload) }
}

export function receiveTexts(input, today = localIsoDate) {
  const grams = input.weight_grams
  const data = {
    bean_id: input.bean_id,
    didadir_local_bean_uuid: orNull(input.didadir_local_bean_uuid),
    lot_number: orNull(input.lot_number),
    received_date: input.received_date || today(),
    warehouse_location_id: orNull(input.warehouse_location_id),
    notes: orNull(input.notes),
    total_weight: grams,
    weight_balance: grams,
    total_cost_price: 0,
  }
  const payload = {
    bean_id: input.bean_id,
    didadir_local_bean_uuid: orNull(input.didadir_local_bean_uuid),
    weight_grams: grams,
    received_date: orNull(input.received_date),
    lot_number: orNull(input.lot_number),
    warehouse_location_id: orNull(input.warehouse_location_id),
    notes: orNull(input.notes),
  }
  return { data: JSON.stringify(data), payload: JSON.stringify(payload) }
}

export function writeoffPayload(grams, reason) {
  return JSON.stringify({ weight_grams: grams, reason: orNull(reason) })
}

// A local delete hides the lot from every list the drain can see, so the lot's cloud id, when it
// already has one, travels in the payload.
export function lotDeletePayload(lotCloudId) {
  return typeof lotCloudId === 'number' ? JSON.stringify({ lot_id: lotCloudId }) : '{}'
}
