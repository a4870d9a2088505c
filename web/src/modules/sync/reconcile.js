// The two ways out of the first-connect choice: send every local event to the cloud in one bulk
// request, or clear the local inventory and take the cloud's copy.
import { cloudPath } from '../cloud/cloudUrl.js'
import { cloudIdOfAnswer } from '../inventory/cloudIds.js'
import { bulkRefusalText } from './refusalText.js'

// Finished roasts, profiles and cuppings have no copy in the cloud's catalogue: clearing the
// inventory must not take their queued events with it.
const KEPT_BY_OVERWRITE = new Set(['roast.complete', 'coffee_profile.upsert', 'cupping.upsert'])

const LOT_EVENTS = new Set(['lot.update', 'lot.writeoff', 'lot.delete'])
const SCHEDULE_STEPS = new Set(['schedule.weighed_out', 'schedule.weigh_in_roasted', 'schedule.cancel', 'schedule.start'])

const namesLocalRecord = (object) =>
  object !== null &&
  typeof object === 'object' &&
  Object.entries(object).some(([key, value]) => key.startsWith('didadir_local_') && typeof value === 'string' && value !== '')

// An event that names a record by its local reference (a supplier, bean, lot or batch made here
// and not in the cloud yet) or lacks the cloud id of the record it acts on cannot be understood by
// the cloud in one bulk request: the ordered drain resolves those references after their parents
// have gone out, so such events are left to it, untried.
function needsOrderedDrain(type, payload) {
  if (namesLocalRecord(payload)) return true
  if (Array.isArray(payload?.allocations) && payload.allocations.some(namesLocalRecord)) return true
  if (LOT_EVENTS.has(type) && (payload?.lot_id === undefined || payload?.lot_id === null)) return true
  if (SCHEDULE_STEPS.has(type) && (payload?.schedule_id === undefined || payload?.schedule_id === null)) return true
  return type === 'roast.complete' && Number.isSafeInteger(payload?.dry_inventory_id) && payload.dry_inventory_id < 0
}

const belongsTo = (event, account) => account === null || event.account === null || event.account === undefined || event.account === account

/**
 * native: functions of native/inventory.js; request: the cloud client's request;
 * account: the connected account's key (syncAccount.js): only its own events are pushed.
 * Answers { pushed, failed, queued } (queued: left to the ordered drain, no try used); throws with
 * a readable message when the push cannot be made.
 */
export async function pushAllLocal({ native, request, account = null }) {
  const pending = (await native.outboxPending()).filter((event) => belongsTo(event, account))
  const events = []
  // A record whose earlier event waits for the drain keeps its later events with it, in order.
  const heldRows = new Set()
  for (const event of pending) {
    const payload = JSON.parse(event.payload)
    const held = typeof event.local_uuid === 'string' && heldRows.has(event.local_uuid)
    if (held || needsOrderedDrain(event.event_type, payload)) {
      if (typeof event.local_uuid === 'string') heldRows.add(event.local_uuid)
      continue
    }
    events.push({ event_uuid: event.event_uuid, type: event.event_type, payload })
  }
  const queued = pending.length - events.length
  if (events.length === 0) return { pushed: 0, failed: 0, queued }
  const body = { events }
  const answer = await request(cloudPath('sync', 'push'), { method: 'POST', body: JSON.stringify(body) })
  if (!answer.ok) throw new Error(`${answer.error.code}: ${answer.error.message}`)
  const results = Array.isArray(answer.data?.data?.results) ? answer.data.data.results : []
  let pushed = 0
  let failed = 0
  for (const result of results) {
    if (result?.ok) {
      pushed += 1
      // The same rule as the drain's, so suppliers and beans get their ids and the next pull
      // updates them instead of listing the cloud's copy beside them.
      await native.outboxComplete(result.event_uuid, cloudIdOfAnswer(result.data), JSON.stringify(result))
    } else {
      failed += 1
      // Recorded as a refusal, so it reads as the same refusal met by the change sent on its own.
      await native.outboxFail(result?.event_uuid, bulkRefusalText(result))
    }
  }
  return { pushed, failed, queued }
}

/** How many waiting changes of the account (key, as pushAllLocal) a clean overwrite deletes. */
export async function changesOverwriteDeletes({ native, account = null }) {
  const pending = await native.outboxPending()
  return pending.filter((event) => belongsTo(event, account) && !KEPT_BY_OVERWRITE.has(event.event_type)).length
}

/**
 * Clears the local inventory and its events, keeping the queued events of records it does not hold
 * (under their own uuids, in the wipe's own transaction, so nothing is lost or sent twice).
 */
export async function clearLocalInventory({ native }) {
  const kept = (await native.outboxPending()).filter((event) => KEPT_BY_OVERWRITE.has(event.event_type))
  await native.truncateAll([...KEPT_BY_OVERWRITE])
  return kept.length
}
