// What follows a successful connect: an account seen for the first time while this machine holds
// local records gets the reconcile wizard; otherwise the app opens at once. The choice is kept for
// the account once made, also when there was nothing to choose, so a sign-out and sign-in (or a
// return from another account) never asks again, and never offers to wipe the account's own
// waiting changes.
import { isDesktopShell } from '../../native/index.js'
import { hasLocalData as askCoreForLocalData } from '../../native/inventory.js'

export const RECONCILE_DONE_PREFIX = 'reconcile.completed_for.'

/**
 * The setting that holds "1" once the first-connect choice for an account (its key, syncAccount.js)
 * is made; older versions kept it by the host as typed, which still counts.
 */
export function reconcileDoneKey(accountOrHost) {
  return RECONCILE_DONE_PREFIX + accountOrHost
}

/**
 * Whether this machine holds records the cloud has not seen; a plain page holds none. Rejects when
 * the core cannot tell: an unknown answer is neither "no data" nor "data".
 */
export async function nativeHasLocalData() {
  if (!isDesktopShell()) return false
  return (await askCoreForLocalData()) === true
}

/** True when the choice has not been made for the account (nor its host of old) and there is local data. */
export async function reconcileNeeded({ account, host }, { settings, hasLocalData = nativeHasLocalData }) {
  if ([account, host].some((key) => key && settings.get(reconcileDoneKey(key)) === '1')) return false
  return hasLocalData()
}
