// Why a pending event did not go out in the last drain pass, as the pending-sync details say it.
import { LONG_FAILURE_RUN } from '../inventory/createSyncEngine.js'
import { eventTypeLabel } from './outboxSummary.js'
import { accountLabel } from './syncAccount.js'

const PARENTS = new Set(['beans', 'suppliers', 'lots', 'schedules'])

/** The reason of an event made under another account than `currentAccount`, or null. */
export function accountWaitReason(event, currentAccount) {
  if (typeof event.account !== 'string' || event.account === '' || event.account === currentAccount) return null
  return { kind: 'account', account: event.account }
}

/** reason: one of the sync engine's waitReasons, or undefined; answers '' when there is none. */
export function waitReasonText(reason, t) {
  if (!reason) return ''
  if (reason.kind === 'behind') return t('syncWaiting.behind', { type: eventTypeLabel(reason.headType, t) })
  if (reason.kind === 'parent' && PARENTS.has(reason.parent)) return t(`syncWaiting.parent.${reason.parent}`)
  if (reason.kind === 'offline') return t('syncWaiting.offline')
  if (reason.kind === 'retrying') {
    // A long run of failures is one the user must know of: this change, and the way out of it.
    if ((reason.failures ?? 0) >= LONG_FAILURE_RUN) return t('syncAccount.stuck', { n: reason.failures })
    return t('syncWaiting.retrying')
  }
  if (reason.kind === 'token') return t('syncAccount.tokenRevoked')
  if (reason.kind === 'account') {
    return `${t('syncWaiting.account', { account: accountLabel(reason.account) })} ${t('syncAccount.unreachable')}`
  }
  return ''
}
