// Native commands of the local roast schedule.
import { invokeCommand } from './index.js'

/** The schedules made on this machine that the cloud has not accepted yet. */
export const listUnsyncedSchedules = () => invokeCommand('schedules_list_unsynced')
