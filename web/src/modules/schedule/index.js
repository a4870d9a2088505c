// The page's one roast schedule, wired to the settings store, the connection, the cloud client and
// the native schedule commands.
import { isDesktopShell } from '../../native/index.js'
import * as scheduleCommands from '../../native/schedules.js'
import { useCloudApi } from '../cloud/index.js'
import { useConnection } from '../connection/index.js'
import { useSettings } from '../settings/index.js'
import { noteExchangeAnswer } from '../sync/exchangeAnswers.js'
import { createBatchNumbers } from './batchNumber.js'
import { createSchedule } from './createSchedule.js'
import { plannerSettings, rowHeldByRoast, subscribeRealtimeReconnect, subscribeScheduleChanges } from './neighbours.js'

export { SCHEDULE_CACHE_KEY, createSchedule, readScheduleCache } from './createSchedule.js'
export { isLocalSchedule, mapCloudScheduleRow, mapLocalScheduleRow } from './scheduleRows.js'
export { planBatchTimes } from './planBatchTimes.js'

let state = null

function scheduleState() {
  state ??= createSchedule({
    settings: useSettings(),
    connection: useConnection(),
    request: (...args) => useCloudApi().request(...args),
    native: { isDesktopShell, listUnsynced: scheduleCommands.listUnsyncedSchedules },
    subscribeChanges: subscribeScheduleChanges,
    subscribeReconnect: subscribeRealtimeReconnect,
    rowHeldByRoast,
    onAnswer: (worked) => noteExchangeAnswer('schedule', worked),
  })
  return state
}

/** The schedule for one screen; call it in the screen's setup. */
export function useSchedule() {
  return scheduleState().use()
}

/** Reloads the local schedules (after a local command changed them). */
export function refreshLocalSchedules() {
  return scheduleState().refreshLocalSchedules()
}

let batchNumbers = null

/** Batch numbers: the template, the prefix and the counters. */
export function useBatchNumber() {
  batchNumbers ??= createBatchNumbers({ settings: useSettings(), planner: plannerSettings() })
  return batchNumbers
}
