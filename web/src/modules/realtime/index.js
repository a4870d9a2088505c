// The page's one realtime client, started and stopped with the cloud connection.
import { useConnection } from '../connection/index.js'
import { createRealtime } from './createRealtime.js'

export { SCHEDULES_TABLE, createRealtime } from './createRealtime.js'
export * from './realtimeSettings.js'

let realtime = null

// The client's code is fetched with the first connection; an offline page never needs it.
const loadPusher = () => import('pusher-js').then((module) => module.default)

/**
 * onScheduleChanged(callback), onTableChanged(table, callback), onReconnect(callback): each returns
 * a function that removes the callback again.
 */
export function useRealtime() {
  realtime ??= createRealtime({ connection: useConnection(), loadPusher })
  return realtime
}
