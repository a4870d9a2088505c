// The two ways out of the first-connect choice: send every local event to the cloud in one bulk
// request, or clear the local inventory and take the cloud's copy.
import { cloudPath } from '../cloud/cloudUrl.js'
import { cloudIdOfAnswer } from '../inventory/cloudIds.js'

// Finished roasts, profiles and cuppings have no copy in the cloud's catalogue: clearing the
// inventory must not take their queued events with it.
const KEPT_BY_OVERWRITE = new Set(['roast.complete', 'coffee_profile.upsert', 'cupping.upsert'])

/**
 * native: functions of native/inventory.js; request: the cloud client's request;
 * refresh: pull and reload; refreshLocal: reload the lists.
 * Answers { pushed, failed }; throws with a readable message when the push cannot be made.
 */
export async function pushAllLocal({ native, request }) {
  const events = await native.outboxPending()
  if (events.length === 0) return { pushed: 0, failed: 0 }
  const body = {
    events: events.map((event) => ({ event_uuid: event.event_uuid, type: event.event_type, payload: JSON.parse(event.payload) })),
  }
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
      await native.outboxFail(result?.event_uuid, `${result?.error ?? 'unknown'}: ${result?.message ?? ''}`)
    }
  }
  return { pushed, failed }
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
