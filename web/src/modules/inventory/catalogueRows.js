// Cloud catalogue records as the mirror tables store them (CloudRow: id, data text, times in ms).
import { gramsFromKg } from './weights.js'

/** Milliseconds of a cloud date-time text; absent, empty or unreadable means now. */
export function cloudTimeMs(text, now) {
  if (typeof text !== 'string' || text === '') return now
  const ms = Date.parse(text)
  return Number.isFinite(ms) ? ms : now
}

export function catalogueCloudRow(record, now) {
  const deleted = record.deleted_at
  return {
    id: record.id,
    data: JSON.stringify(record.data ?? {}),
    created_at: cloudTimeMs(record.created_at, now),
    updated_at: cloudTimeMs(record.updated_at, now),
    deleted_at: deleted === undefined || deleted === null ? null : cloudTimeMs(deleted, now),
  }
}

/** The five fields the greens list knows about a lot; the weights only when the cloud gave one. */
export function greenLotFields(green) {
  const fields = {
    bean_id: green.bean_id,
    lot_number: green.lot_number,
    warehouse_location_id: green.warehouse_location_id,
  }
  const grams = gramsFromKg(green.available_kg)
  if (grams !== null) {
    fields.weight_balance = grams
    fields.total_weight = grams
  }
  return fields
}

// The greens list carries five fields of a lot; everything else the device keeps about it (notes,
// received date, cost, roast status) stays, so the five are laid over the stored data.
export function greenLotCloudRow(green, storedData, now) {
  const base = storedData !== null && typeof storedData === 'object' && !Array.isArray(storedData) ? storedData : {}
  return {
    id: green.lot_id,
    data: JSON.stringify({ ...base, ...greenLotFields(green) }),
    created_at: now,
    updated_at: now,
    deleted_at: null,
  }
}
