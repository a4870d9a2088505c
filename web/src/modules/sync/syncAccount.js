// The cloud account (host and tenant) whose records the local tables hold. Every outbox event is
// stamped in the core with the account it was made under; before anything is pulled or sent the
// page names the account it is connected to, and the core swaps the tables over when that is
// another account than the one they hold (parking the other's records until it comes back). So
// no record, id or event of one roastery ever reaches another's cloud.
import { unref } from 'vue'
import { isDesktopShell } from '../../native/index.js'
import { outboxUseAccount } from '../../native/inventory.js'
import { useSettings } from '../settings/index.js'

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

// One change of account at a time: a caller that comes while another account is being taken in
// waits until the settings are read again and every module has reloaded, so none of them sends
// from what it held for the account before.
let entering = Promise.resolve()

async function enter(key) {
  const answer = await outboxUseAccount(key)
  if (!answer?.switched) return
  // The core swapped the account's settings too (its team and roast-planner record).
  await useSettings().loadAll()
  await Promise.allSettled([...onSwitch].map(async (callback) => callback(key)))
}

/**
 * Tells the core which account the page works for; resolves true when the tables hold that
 * account's records (swapped over if need be, and the page's modules reloaded), false outside the
 * application window or without an account. A failure of the core rejects: the caller must then
 * neither pull nor send.
 */
export async function useSyncAccount(key) {
  if (!isDesktopShell() || !key) return false
  const turn = entering.then(() => enter(key))
  entering = turn.catch(() => {})
  await turn
  return true
}

/**
 * Runs the callback (which may answer a promise) after the tables and the account's settings were
 * swapped over to another account's.
 */
export function whenSyncAccountSwitched(callback) {
  onSwitch.add(callback)
  return () => onSwitch.delete(callback)
}
