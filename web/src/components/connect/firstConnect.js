// What follows a successful connect: a host seen for the first time while this machine holds
// local records gets the reconcile wizard; otherwise the app opens at once.
import { isDesktopShell } from '../../native/index.js'
import { hasLocalData as askCoreForLocalData } from '../../native/inventory.js'

export const RECONCILE_DONE_PREFIX = 'reconcile.completed_for.'

/** The setting that holds "1" once the first-connect reconcile for a host is finished. */
export function reconcileDoneKey(host) {
  return RECONCILE_DONE_PREFIX + host
}

/** Whether this machine holds records the cloud has not seen; a plain page holds none. */
export async function nativeHasLocalData(logger = console) {
  if (!isDesktopShell()) return false
  try {
    return (await askCoreForLocalData()) === true
  } catch (error) {
    logger.warn('[ConnectScreen] local data check failed:', error)
    return false
  }
}

/** True when the reconcile has not been finished for this host and there is local data. */
export async function reconcileNeeded(host, { settings, hasLocalData = nativeHasLocalData }) {
  if (settings.get(reconcileDoneKey(host)) === '1') return false
  return hasLocalData()
}
