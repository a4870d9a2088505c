// What the sync pill and the pending-sync details say about the outbox as last loaded.
import { MAX_ATTEMPTS } from '../inventory/createSyncEngine.js'
import { syncErrorSentence } from './syncErrorText.js'

export { MAX_ATTEMPTS }

/**
 * pending, failed (tried and refused, still retried: attempts above 0 and below the cap), capped
 * (stopped until the user's Retry) and the newest event's last error (with whether its event is
 * capped), or null.
 */
export function outboxCounts(events) {
  let latest = null
  for (const event of events) {
    if (!event.last_error) continue
    if (latest === null || event.created_at > latest.created_at) latest = event
  }
  return {
    pending: events.length,
    failed: events.filter((event) => (event.attempts > 0 || Boolean(event.last_error)) && !isCapped(event)).length,
    capped: events.filter(isCapped).length,
    lastError: latest?.last_error ?? null,
    lastErrorStopped: latest ? isCapped(latest) : false,
  }
}

/** The pill's tooltip lines. */
export function pillTooltipLines(counts, t) {
  const lines = [t('syncStatus.pending', { n: counts.pending })]
  if (counts.failed > 0) lines.push(t('syncStatus.failedRetrying', { n: counts.failed }))
  if (counts.capped > 0) lines.push(t('syncStatus.capped', { n: counts.capped }))
  if (counts.lastError) {
    lines.push(`${t('syncStatus.lastError')}: ${syncErrorSentence(counts.lastError, t, { stopped: counts.lastErrorStopped })}`)
  }
  lines.push(t('syncStatus.clickForDetails'))
  return lines
}

/** The age of an event as a catalogue key and its whole number, rounded down at each step. */
export function eventAge(createdAtMs, nowMs) {
  const seconds = Math.max(0, Math.floor((nowMs - createdAtMs) / 1000))
  if (seconds < 60) return { key: 'syncDetails.agoSeconds', n: seconds }
  const minutes = Math.floor(seconds / 60)
  if (minutes < 60) return { key: 'syncDetails.agoMinutes', n: minutes }
  const hours = Math.floor(minutes / 60)
  if (hours < 24) return { key: 'syncDetails.agoHours', n: hours }
  return { key: 'syncDetails.agoDays', n: Math.floor(hours / 24) }
}

const TYPE_LABEL_KEYS = {
  receive: 'syncDetails.types.receive',
  'bean.upsert': 'syncDetails.types.beanUpsert',
  'schedule.create': 'syncDetails.types.scheduleCreate',
  'schedule.weighed_out': 'syncDetails.types.scheduleWeighedOut',
  'coffee_profile.upsert': 'syncDetails.types.coffeeProfileUpsert',
  'cupping.upsert': 'syncDetails.types.cuppingUpsert',
  'lot.update': 'syncAccount.kinds.lotUpdate',
  'lot.writeoff': 'syncAccount.kinds.lotWriteoff',
  'lot.delete': 'syncAccount.kinds.lotDelete',
  'supplier.upsert': 'syncAccount.kinds.supplierUpsert',
  'schedule.weigh_in_roasted': 'syncAccount.kinds.scheduleWeighInRoasted',
  'schedule.cancel': 'syncAccount.kinds.scheduleCancel',
  'schedule.start': 'syncAccount.kinds.scheduleStart',
  'roast.complete': 'syncAccount.kinds.roastComplete',
}

/** The event's label: a catalogue text for the common kinds, else the raw type. */
export function eventTypeLabel(type, t) {
  const key = TYPE_LABEL_KEYS[type]
  return key ? t(key) : type
}

export const isCapped = (event) => event.attempts >= MAX_ATTEMPTS
