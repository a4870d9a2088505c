// Why a pending event did not go out in the last drain pass, as the pending-sync details say it.
import { eventTypeLabel } from './outboxSummary.js'

const PARENTS = new Set(['beans', 'suppliers', 'lots', 'schedules'])

/** reason: one of the sync engine's waitReasons, or undefined; answers '' when there is none. */
export function waitReasonText(reason, t) {
  if (!reason) return ''
  if (reason.kind === 'behind') return t('syncWaiting.behind', { type: eventTypeLabel(reason.headType, t) })
  if (reason.kind === 'parent' && PARENTS.has(reason.parent)) return t(`syncWaiting.parent.${reason.parent}`)
  if (reason.kind === 'offline') return t('syncWaiting.offline')
  return ''
}
