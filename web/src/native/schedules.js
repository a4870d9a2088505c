// The native commands of the local roast schedule. A number `num` names a schedule the way the
// schedule screens do: negative for a local schedule, the cloud id for a cloud one.
import { invokeCommand } from './index.js'

export const listUnsyncedSchedules = () => invokeCommand('schedules_list_unsynced')

/**
 * input: the schedule record; outboxPayload: the cloud body as JSON text; allocations: each lot's
 * share ({ dry_inventory_local_uuid, weight_kg }) to reserve from that lot.
 */
export const createLocalSchedule = (input, outboxPayload, allocations = null) =>
  invokeCommand('schedules_create_local', { input, outboxPayload, allocations })

export const markScheduleWeighed = (num, actualGreenKg) =>
  invokeCommand('schedules_mark_weighed_local', { scheduleLocalNum: num, actualGreenKg })

export const weighInRoastedSchedule = (num, roastedWeightKg) =>
  invokeCommand('schedules_weigh_in_roasted_local', { scheduleLocalNum: num, roastedWeightKg })

export const cancelReleaseSchedule = (num) => invokeCommand('schedules_cancel_release_local', { scheduleLocalNum: num })

export const markScheduleCompleted = (num) => invokeCommand('schedules_mark_completed_local', { scheduleLocalNum: num })
export const markScheduleRoasted = (num) => invokeCommand('schedules_mark_roasted_local', { scheduleLocalNum: num })
export const markScheduleActive = (num) => invokeCommand('schedules_mark_active_local', { scheduleLocalNum: num })
export const markSchedulePlanned = (num) => invokeCommand('schedules_mark_planned_local', { scheduleLocalNum: num })

export const findScheduleCloudId = (localUuid) => invokeCommand('schedules_find_cloud_id_by_local_uuid', { localUuid })
