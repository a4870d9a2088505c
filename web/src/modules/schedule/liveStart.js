// What the live roast needs from the schedule: the batch a roaster starts, with the real uuid of a
// local schedule (never its negative number), and the next batch that is weighed and waiting.
import { shallowRef } from 'vue'
import { displayStatus } from '../displayStatus.js'
import { parseWeightKg } from '../units/weightText.js'
import { plannedWeightShown, weighedShown } from '../units/weightShown.js'
import { isLocalSchedule } from './scheduleRows.js'

const orNull = (value) => (value === undefined || value === '' ? null : value)

/** The roast session's start request for a schedule row. */
export function startRequestFor(row) {
  const planned = parseWeightKg(row.weight)
  const local = isLocalSchedule(row)
  return {
    scheduleId: local ? null : row.num,
    scheduleLocalUuid: local ? (row.localUuid ?? null) : null,
    // The row's own number, by which the live screens mark it (negative for a local schedule).
    scheduleNum: row.num,
    beanName: row.green,
    beanId: null,
    dryInventoryId: row.dry_inventory_id ?? null,
    profileName: orNull(row.profile),
    machineName: orNull(row.machine),
    operatorName: orNull(row.operator),
    profileId: null,
    targetGreenKg: Number.isFinite(row.actualGreenKg) ? row.actualGreenKg : planned > 0 ? planned : null,
    batchNumber: orNull(row.batchNumber),
  }
}

/** What goes into the roaster, in the chosen unit: the weighed weight as it was weighed, else the planned weight. */
export function batchWeightText(row, weightUnit) {
  return weighedShown(row?.actualGreenKg, weightUnit) ?? plannedWeightShown(row?.weight, weightUnit)
}

/** The first weighed batch that has not started, earliest date and time first. */
export function nextWeighedBatch(rows) {
  const key = (row) => `${row.date || '9999-99-99'} ${/^\d{2}:\d{2}$/.test(row.time ?? '') ? row.time : '99:99'}`
  return rows.filter((row) => displayStatus(row) === 'ready').sort((a, b) => key(a).localeCompare(key(b)))[0] ?? null
}

// The start the schedule screen asked for, until the live roast takes it.
const pendingStart = shallowRef(null)

export function requestStart(row) {
  pendingStart.value = startRequestFor(row)
}

/** The live roast's side: the waiting start request, handed over once. */
export function takePendingStart() {
  const request = pendingStart.value
  pendingStart.value = null
  return request
}

export const pendingStartRequest = pendingStart
