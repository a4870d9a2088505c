// Which of the user's situations the texts about the cloud speak to: connected and answered,
// connected but the cloud stopped answering, working offline after having had an account here,
// or never having connected this installation at all.
import { computed } from 'vue'

export const CLOUD_SITUATIONS = Object.freeze(['connected', 'lostConnection', 'offline', 'neverConnected'])

/** connection: { isConnected, host } refs; lastExchangeOk: ref of true, false or null. */
export function cloudSituation(connection, lastExchangeOk) {
  if (connection.isConnected.value) return lastExchangeOk.value === false ? 'lostConnection' : 'connected'
  return connection.host.value ? 'offline' : 'neverConnected'
}

export function useCloudSituationOf(connection, lastExchangeOk) {
  return computed(() => cloudSituation(connection, lastExchangeOk))
}
