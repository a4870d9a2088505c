// The roastery's roasting machines, kept on this device only as one JSON list in the settings
// store. Weights are kilograms whatever unit the user types in; the editor converts.
import { computed, shallowRef } from 'vue'
import { readJsonList, writeJson } from '../settings/jsonSetting.js'

export const MACHINES_KEY = 'machines'

export const FUEL_TYPES = Object.freeze(['gas', 'electric', 'wood', 'dual', 'induction'])

// The fields a caller may set; identity and time stamps are the store's own.
export const MACHINE_FIELDS = Object.freeze([
  'name',
  'make',
  'model',
  'capacity_kg',
  'optimal_capacity_kg',
  'fuel_type',
  'drum_speed_rpm',
  'min_batch_size_kg',
  'max_batch_size_kg',
  'avg_roast_duration_minutes',
  'warmup_time_minutes',
  'cooldown_minutes',
  'is_active',
  'notes',
])

function editableFields(input) {
  const fields = {}
  for (const key of MACHINE_FIELDS) {
    if (input && Object.prototype.hasOwnProperty.call(input, key)) fields[key] = input[key]
  }
  return fields
}

/**
 * settings: the settings store ({ get, set, whenReady })
 * newUuid: () => a version 4 UUID
 * now: () => milliseconds since the epoch
 */
export function createMachines({ settings, newUuid, now = Date.now }) {
  const machines = shallowRef(readJsonList(settings, MACHINES_KEY))
  // The first read may have seen only the local-storage mirror.
  settings.whenReady(() => {
    if (machines.value.length === 0) machines.value = readJsonList(settings, MACHINES_KEY)
  })

  function replace(next) {
    machines.value = next
    return writeJson(settings, MACHINES_KEY, next)
  }

  function change(uuid, changes) {
    if (!machines.value.some((machine) => machine.uuid === uuid)) return Promise.resolve()
    const stamp = now()
    return replace(machines.value.map((machine) => (machine.uuid === uuid ? { ...machine, ...changes, updated_at: stamp } : machine)))
  }

  function create(input) {
    const stamp = now()
    const blank = Object.fromEntries(MACHINE_FIELDS.map((key) => [key, null]))
    const machine = {
      uuid: newUuid(),
      ...blank,
      is_active: true,
      ...editableFields(input),
      archived_at: null,
      created_at: stamp,
      updated_at: stamp,
    }
    if (typeof machine.is_active !== 'boolean') machine.is_active = true
    void replace([...machines.value, machine])
    return machine
  }

  return {
    machines: computed(() => machines.value),
    active: computed(() => machines.value.filter((machine) => machine.archived_at === null || machine.archived_at === undefined)),
    archived: computed(() => machines.value.filter((machine) => machine.archived_at !== null && machine.archived_at !== undefined)),
    create,
    update: (uuid, patch) => change(uuid, editableFields(patch)),
    archive: (uuid) => change(uuid, { archived_at: now() }),
    restore: (uuid) => change(uuid, { archived_at: null }),
  }
}
