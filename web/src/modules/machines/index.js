// The page's one machine list.
import { newUuidV4 } from '../device/index.js'
import { useSettings } from '../settings/index.js'
import { createMachines } from './createMachines.js'

export { FUEL_TYPES, MACHINES_KEY, MACHINE_FIELDS, createMachines } from './createMachines.js'

let machines = null

/**
 * active / archived: observable lists of Machine records (archived_at null / set)
 * create(fields) → Machine; update(uuid, patch); archive(uuid); restore(uuid)
 */
export function useMachines() {
  machines ??= createMachines({ settings: useSettings(), newUuid: newUuidV4 })
  return machines
}
