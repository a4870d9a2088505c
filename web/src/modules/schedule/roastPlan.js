// The arithmetic of planning roasts from green lots: weights against stock and machine limits,
// how many equal roasts a lot makes, and the records written for each roast.
import { localDay, localTime } from './calendarDay.js'
import { kgInUnit, unitInKg, weightShown } from '../units/weightShown.js'

const EPSILON_KG = 0.001

const positive = (n) => (typeof n === 'number' && Number.isFinite(n) && n > 0 ? n : null)

/**
 * An allocation's weight in kilograms: its text, typed in the allocation's `weightUnit`, as a
 * positive finite number, else null. Filled with a machine's default (`startKg` shown as
 * `startText`) and left so, it is that default itself, not the default rounded through the field.
 */
export function allocationKg(allocation) {
  const text = allocation?.weight
  if (text === null || text === undefined || String(text).trim() === '') return null
  const value = positive(Number(String(text).replace(',', '.')))
  if (value === null) return null
  if (typeof allocation.startKg === 'number' && String(text).trim() === allocation.startText) return allocation.startKg
  return unitInKg(value, allocation.weightUnit)
}

export const isComplete = (allocation) => Boolean(allocation.lot) && allocationKg(allocation) !== null

export const totalKg = (allocations) => allocations.reduce((sum, a) => sum + (allocationKg(a) ?? 0), 0)

export function isOverStock(allocation) {
  const kg = allocationKg(allocation)
  const available = allocation.lot?.available_kg
  return kg !== null && typeof available === 'number' && kg > available + EPSILON_KG
}

/** The biggest complete allocation (the earlier one on a tie). */
export function primaryAllocation(allocations) {
  let best = null
  for (const a of allocations) if (isComplete(a) && (best === null || allocationKg(a) > allocationKg(best))) best = a
  return best
}

// The limits a batch is held to, the first one set counting: the best batch, else the largest
// batch, else the drum's capacity. Each names its own message, so the user is told which was passed.
const LIMITS = [
  ['optimal_capacity_kg', 'schedule.newRoast.overLimit'],
  ['max_batch_size_kg', 'schedule.newRoast.overMaxBatch'],
  ['capacity_kg', 'schedule.newRoast.overCapacity'],
]

/** The machine's batch limit as { kg, messageKey }, or null when it sets none. */
export function machineLimit(machine) {
  if (!machine) return null
  for (const [field, messageKey] of LIMITS) {
    const kg = positive(machine[field])
    if (kg !== null) return { kg, messageKey }
  }
  return null
}

export function machineLimitKg(machine) {
  return machineLimit(machine)?.kg ?? null
}

export function overMachineLimit(machine, total) {
  const limit = machineLimitKg(machine)
  return limit !== null && total > limit + EPSILON_KG
}

export function underMachineMinimum(machine, total) {
  const minimum = positive(machine?.min_batch_size_kg)
  return minimum !== null && total > 0 && total < minimum - EPSILON_KG
}

/**
 * The weight a new allocation starts with when exactly one machine is offered: { kg, text }, the
 * text to two decimals of the chosen unit.
 */
export function defaultWeight(machines, weightUnit) {
  if (machines.length !== 1) return null
  const kg = positive(machines[0].optimal_capacity_kg) ?? positive(machines[0].capacity_kg)
  return kg === null ? null : { kg, text: kgInUnit(kg, weightUnit).toFixed(2) }
}

export function roastsPossible(primary) {
  const kg = primary ? allocationKg(primary) : null
  const available = primary?.lot?.available_kg
  if (kg === null || typeof available !== 'number') return 1
  return Math.max(1, Math.floor((available + 0.000001) / kg))
}

export function roastsUsed(allocations, entered) {
  if (allocations.filter(isComplete).length !== 1) return 1
  const n = Math.trunc(Number(entered))
  const wanted = Number.isFinite(n) ? n : 1
  return Math.min(Math.max(wanted, 1), roastsPossible(primaryAllocation(allocations)))
}

export function remainderKg(primary, used) {
  if (!primary || typeof primary.lot?.available_kg !== 'number') return 0
  return Math.max(0, primary.lot.available_kg - used * allocationKg(primary))
}

/**
 * The plan's weights as the dialog shows them, all in the chosen unit to two decimals in the page
 * language's marks, so the figures beside each other read alike: the green the whole plan takes
 * (each roast's total times the roasts), each roast's weight, the series' green and what it leaves
 * in the lot.
 */
export function planWeightTexts(allocations, entered, weightUnit) {
  const roasts = roastsUsed(allocations, entered)
  const primary = primaryAllocation(allocations)
  const perRoast = primary ? allocationKg(primary) : null
  const kg = (value) => (value === null ? null : weightShown(value, weightUnit, 2))
  return {
    roasts,
    total: kg(totalKg(allocations) * roasts),
    perRoast: kg(perRoast),
    seriesTotal: kg(perRoast === null ? null : perRoast * roasts),
    remainder: kg(remainderKg(primary, roasts)),
  }
}

export function beanNameSnapshot(lot) {
  const name = (lot?.bean_name ?? '').trim()
  if (name) return name
  if (lot?.lot_number) return `Lot ${lot.lot_number}`
  return lot?.country || null
}

/** A lot that exists only on this machine (the cloud has not accepted it yet). */
export const isLocalOnlyLot = (lot) => Boolean(lot?.local_uuid)

function lotReference(lot) {
  return isLocalOnlyLot(lot) ? { didadir_local_dry_inventory_uuid: lot.local_uuid } : { dry_inventory_id: lot.lot_id }
}

/** The cloud body of one roast (also the local outbox payload). */
export function cloudBody({ allocations, date, time, batchNumber, machine, operator, profile }) {
  const complete = allocations.filter(isComplete)
  const primary = primaryAllocation(allocations)
  const body = {
    green_weight_kg: totalKg(allocations),
    scheduled_date: date,
    scheduled_time: time || null,
    roaster_id: null,
    roaster_name_snapshot: machine?.name ?? null,
    assigned_user_id: operator?.cloud_id ?? null,
    operator_name_snapshot: operator?.name ?? null,
    roast_profile_id: profile?.id ?? null,
    roast_profile_name_snapshot: profile?.name ?? null,
    allocations: complete.map((a) => ({ ...lotReference(a.lot), weight_kg: allocationKg(a) })),
    ...lotReference(primary.lot),
  }
  if (batchNumber) body.batch_number = batchNumber
  return body
}

/** The native record of one roast written on this machine. */
export function localInput(body, primaryLot) {
  return {
    dry_inventory_id: primaryLot.lot_id,
    dry_inventory_local_uuid: primaryLot.mirror_local_uuid ?? null,
    bean_name_snapshot: beanNameSnapshot(primaryLot),
    green_weight_kg: body.green_weight_kg,
    scheduled_date: body.scheduled_date,
    scheduled_time: body.scheduled_time,
    roaster_id: null,
    assigned_user_id: body.assigned_user_id,
    roast_profile_id: body.roast_profile_id,
    roaster_name_snapshot: body.roaster_name_snapshot,
    operator_name_snapshot: body.operator_name_snapshot,
    roast_profile_name_snapshot: body.roast_profile_name_snapshot,
    batch_number: body.batch_number ?? null,
  }
}

/** Each lot's share, reserved from that lot's own mirror row. */
export function localAllocations(allocations) {
  return allocations
    .filter((a) => isComplete(a) && a.lot.mirror_local_uuid)
    .map((a) => ({ dry_inventory_local_uuid: a.lot.mirror_local_uuid, weight_kg: allocationKg(a) }))
}

/** Written on this machine when offline, or when any chosen lot exists only here. */
export function writesLocally(allocations, connected) {
  return !connected || allocations.some((a) => isComplete(a) && isLocalOnlyLot(a.lot))
}

const QUARTER_MINUTES = 15

/**
 * The first start time of a series: the chosen time; else the planner's start ("08:00" without
 * one), unless the series is for today and that start has passed: then the next quarter hour from
 * now, so a series planned in the afternoon is not written for the morning gone by.
 */
export function seriesStart({ time, plannerStart, date, now = new Date() }) {
  if (time) return time
  const start = plannerStart || '08:00'
  if (date !== localDay(now)) return start
  const match = /^(\d{1,2}):(\d{2})$/.exec(start)
  const nowSeconds = now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds()
  if (match && (Number(match[1]) * 60 + Number(match[2])) * 60 >= nowSeconds) return start
  const next = Math.ceil(nowSeconds / (QUARTER_MINUTES * 60)) * QUARTER_MINUTES
  if (next >= 24 * 60) return localTime(now)
  return `${String(Math.floor(next / 60)).padStart(2, '0')}:${String(next % 60).padStart(2, '0')}`
}
