// The cloud account (host and tenant) whose records the local tables hold. Every outbox event is
// stamped in the core with the account it was made under; before anything is pulled or sent the
// page names the account it is connected to, and the core swaps the tables over when that is
// another account than the one they hold (parking the other's records until it comes back). So
// no record, id or event of one roastery ever reaches another's cloud.
import { unref } from 'vue'
import { isDesktopShell } from '../../native/index.js'
import { outboxUseAccount } from '../../native/inventory.js'

const SEPARATOR = '|'
const onSwitch = new Set()

/** The account's key as the core stores it, or null without a host. */
export function accountKey(host, tenantName) {
  if (typeof host !== 'string' || host === '') return null
  return `${host}${SEPARATOR}${tenantName ?? ''}`
}

/** The account as the user reads it: "Tenant (host)", or the host alone. */
export function accountLabel(key) {
  if (typeof key !== 'string' || key === '') return ''
  const at = key.indexOf(SEPARATOR)
  if (at < 0) return key
  const host = key.slice(0, at)
  const tenant = key.slice(at + 1)
  return tenant ? `${tenant} (${host})` : host
}

/** The key of the connection's account (connection: useConnection()), or null. */
export function connectionAccountKey(connection) {
  return accountKey(unref(connection.host), unref(connection.tenantName))
}

/**
 * Tells the core which account the page works for; resolves true when the tables hold that
 * account's records (swapped over if need be), false outside the application window or without
 * an account. A failure of the core rejects: the caller must then neither pull nor send.
 */
export async function useSyncAccount(key) {
  if (!isDesktopShell() || !key) return false
  const answer = await outboxUseAccount(key)
  if (answer?.switched) for (const callback of onSwitch) callback(key)
  return true
}

/** Runs the callback after the tables were swapped over to another account's records. */
export function whenSyncAccountSwitched(callback) {
  onSwitch.add(callback)
  return () => onSwitch.delete(callback)
}
