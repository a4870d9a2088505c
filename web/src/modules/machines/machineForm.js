// The machine editor's form: texts as the fields show them, weights in the user's unit. Weights
// are stored in kilograms; a weight field left as it was opened keeps its stored value exactly,
// so opening and saving never drifts a value through the unit conversion.
import { kgInUnit, unitInKg } from '../units/weightShown.js'

export const WEIGHT_FIELDS = Object.freeze(['capacity_kg', 'optimal_capacity_kg', 'min_batch_size_kg', 'max_batch_size_kg'])
export const PLAIN_NUMBER_FIELDS = Object.freeze(['drum_speed_rpm', 'avg_roast_duration_minutes', 'warmup_time_minutes', 'cooldown_minutes'])
const TEXT_FIELDS = ['name', 'make', 'model', 'notes']

/** Kilograms in the display unit, as a short text ("" for none). */
export function weightText(kg, weightUnit) {
  if (kg === null || kg === undefined || !Number.isFinite(Number(kg))) return ''
  const value = kgInUnit(Number(kg), weightUnit)
  return String(Math.round(value * 100) / 100)
}

/** A typed weight in the display unit as kilograms; empty or unreadable → null. */
export function weightFromText(text, weightUnit) {
  const value = numberFromText(text)
  if (value === null) return null
  return unitInKg(value, weightUnit)
}

export function numberFromText(text) {
  const trimmed = String(text ?? '').trim().replace(',', '.')
  if (trimmed === '') return null
  const value = Number(trimmed)
  return Number.isFinite(value) ? value : null
}

/** The form for a machine (or a blank one). */
export function formFromMachine(machine, weightUnit) {
  const form = { fuel_type: machine?.fuel_type ?? null, is_active: machine ? machine.is_active !== false : true }
  for (const key of TEXT_FIELDS) form[key] = machine?.[key] ?? ''
  for (const key of PLAIN_NUMBER_FIELDS) form[key] = machine?.[key] === null || machine?.[key] === undefined ? '' : String(machine[key])
  for (const key of WEIGHT_FIELDS) form[key] = weightText(machine?.[key], weightUnit)
  return form
}

/** The fields to store from a form; `original` is the machine it was opened from, if any. */
export function machineFromForm(form, weightUnit, original = null) {
  const fields = { name: String(form.name ?? '').trim() }
  for (const key of ['make', 'model', 'notes']) fields[key] = String(form[key] ?? '').trim() || null
  for (const key of PLAIN_NUMBER_FIELDS) fields[key] = numberFromText(form[key])
  for (const key of WEIGHT_FIELDS) {
    const unchanged = original && form[key] === weightText(original[key], weightUnit)
    fields[key] = unchanged ? original[key] ?? null : weightFromText(form[key], weightUnit)
  }
  fields.fuel_type = form.fuel_type || null
  fields.is_active = form.is_active !== false
  return fields
}

/**
 * The message key of each weight field the form cannot store, by field: a maximum batch below
 * the minimum would make every weight in between both too small and too large.
 */
export function machineFormProblems(form) {
  const low = numberFromText(form.min_batch_size_kg)
  const high = numberFromText(form.max_batch_size_kg)
  return low !== null && high !== null && high < low ? { max_batch_size_kg: 'preferences.machines.maxBelowMin' } : {}
}
