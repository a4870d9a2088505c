// The page's one realtime client, started and stopped with the cloud connection.
import Pusher from 'pusher-js'
import { useConnection } from '../connection/index.js'
import { createRealtime } from './createRealtime.js'

export { SCHEDULES_TABLE, createRealtime } from './createRealtime.js'
export * from './realtimeSettings.js'

let realtime = null

/**
 * onScheduleChanged(callback), onTableChanged(table, callback), onReconnect(callback): each returns
 * a function that removes the callback again.
 */
export function useRealtime() {
  realtime ??= createRealtime({ connection: useConnection(), Pusher })
  return realtime
}
