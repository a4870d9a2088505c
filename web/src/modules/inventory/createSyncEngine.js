// Keeps the local mirror and the cloud in step while connected: pulls the cloud catalogue into the
// mirror tables and drains the outbox into the cloud, one event at a time, in order.
import { readonly, ref } from 'vue'
import { coalescedPull } from '../cloud/coalescedPull.js'
import { cloudPath } from '../cloud/cloudUrl.js'
import { catalogueCloudRow, greenLotCloudRow } from './catalogueRows.js'
import { cloudIdOfAnswer, isCloudId } from './cloudIds.js'
import { parseMirrorRow } from './createInventory.js'
import { OUTBOX_KINDS } from './outboxKinds.js'

export const MAX_ATTEMPTS = 5
export { DRAIN_INTERVAL_MS } from './syncTriggers.js'

const errorText = (error) => (typeof error === 'string' ? error : (error?.message ?? String(error)))

/**
 * native: the functions of native/inventory.js
 * request: the cloud client's request (path, init) → result
 * isShell: () => whether the core is there
 * isConnected: a ref, true while connected
 * refreshLocal: reloads the inventory module's lists
 * kinds: the outbox kinds (outboxKinds.js)
 * isHeld: () => true while the drain must not send (drainHold.js)
 */
export function createSyncEngine({
  native,
  request,
  isShell,
  isConnected,
  refreshLocal,
  kinds = OUTBOX_KINDS,
  isHeld = () => false,
  logger = console,
  now = () => Date.now(),
}) {
  const isLoading = ref(false)
  const lastSyncAt = ref(null)
  const syncError = ref(null)
  const claimConflict = ref(null)
  let draining = false
  // Cloud ids the core was told of during this page's life, by the local uuid of their row; they
  // spare a reload of the lists for every parent a later event names.
  const learnedIds = new Map()

  const active = () => isShell() && isConnected.value

  async function readCatalogue(path) {
    const answer = await request(cloudPath(path), { method: 'GET' })
    if (!answer.ok) return null
    if (!Array.isArray(answer.data?.data)) throw new Error(`The cloud's ${path} answer has no data list`)
    return answer.data.data
  }

  async function storedLotData() {
    const rows = await native.listLots()
    return new Map((Array.isArray(rows) ? rows : []).filter((r) => r.id !== null).map((r) => [r.id, parseMirrorRow(r).data]))
  }

  // Announcements arriving while a pull runs fold into one more pull after it (one running, at most
  // one following), so a burst of them costs two pulls, and an older answer never lands last.
  const pullCatalogue = coalescedPull(pullOnce)

  async function pullOnce() {
    if (!active()) return
    isLoading.value = true
    syncError.value = null
    try {
      const [beans, suppliers, locations, greens] = await Promise.all(
        ['beans', 'suppliers', 'warehouse-locations', 'greens'].map((path) => readCatalogue(path)),
      )
      const at = now()
      const rowsOf = (records) => records.map((record) => catalogueCloudRow(record, at))
      if (beans) await native.upsertBeans(rowsOf(beans))
      if (locations) await native.upsertWarehouseLocations(rowsOf(locations))
      if (suppliers) await native.upsertSuppliers(rowsOf(suppliers))
      if (greens) {
        const stored = await storedLotData()
        await native.upsertLots(greens.map((green) => greenLotCloudRow(green, stored.get(green.lot_id) ?? null, at)))
      }
      await refreshLocal()
      lastSyncAt.value = now()
    } catch (error) {
      syncError.value = errorText(error)
    } finally {
      isLoading.value = false
    }
  }

  // One snapshot of the local lists per pass, read when the first look-up needs it; completions
  // during the pass add their ids to learnedIds, which is asked first.
  function passLookups() {
    let snapshot = null
    async function lists() {
      snapshot ??= Promise.all([native.listBeans(), native.listSuppliers(), native.listLots()]).then(
        ([beans, suppliers, lots]) => ({ beans, suppliers, lots }),
      )
      return snapshot
    }
    return async function cloudIdOf(table, localUuid) {
      if (learnedIds.has(localUuid)) return learnedIds.get(localUuid)
      let id = null
      if (table === 'schedules') id = await native.scheduleCloudIdByLocalUuid(localUuid)
      else {
        const rows = (await lists())[table] ?? []
        id = rows.find((row) => row.local_uuid === localUuid)?.id ?? null
        // A lot deleted here is in no list, yet its delete must still reach the cloud.
        if (id === null && table === 'lots') id = await native.lotCloudIdByLocalUuid(localUuid)
      }
      if (!isCloudId(id)) return null
      learnedIds.set(localUuid, id)
      return id
    }
  }

  async function sendEvent(event, cloudIdOf) {
    const kind = kinds[event.event_type]
    const payload = JSON.parse(event.payload)
    if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) {
      throw new Error('Outbox payload is not a JSON object')
    }
    payload.didadir_event_uuid = event.event_uuid
    if (!kind) {
      await native.outboxFail(event.event_uuid, `Unknown event_type: ${event.event_type}`)
      return 'failed'
    }
    const ctx = { event, cloudIdOf }
    for (const step of kind.resolve ?? []) {
      const outcome = await step(payload, ctx)
      if (outcome?.defer !== undefined) {
        logger.info(outcome.text, outcome.defer)
        return 'deferred'
      }
      if (outcome?.fail !== undefined) {
        await native.outboxFail(event.event_uuid, outcome.fail)
        return 'failed'
      }
    }
    const { method, path, body } = kind.request(payload, ctx)
    const answer = await request(path, { method, body: typeof body === 'string' ? body : JSON.stringify(body) })
    if (answer.ok) {
      const cloudId = cloudIdOfAnswer(answer.data?.data)
      await native.outboxComplete(event.event_uuid, cloudId, JSON.stringify(answer.data ?? null))
      if (cloudId !== null && isText(event.local_uuid)) learnedIds.set(event.local_uuid, cloudId)
      return 'sent'
    }
    const { error } = answer
    if (kind.settleOnError?.(error, ctx)) {
      const refusal = error.body ?? {}
      claimConflict.value = {
        scheduleId: payload.schedule_id ?? null,
        reason: refusal.error ?? 'claimed_elsewhere',
        owner: refusal.owner ?? null,
        at: now(),
      }
      await native.outboxComplete(event.event_uuid, null, JSON.stringify(refusal))
      return 'sent'
    }
    await native.outboxFail(event.event_uuid, `${error.code}: ${error.message}`)
    return error.code === 'network_error' ? 'offline' : 'failed'
  }

  async function drainPass() {
    const pending = await native.outboxPending()
    const cloudIdOf = passLookups()
    // A row whose event could not go out this pass keeps its later events back too: sent ahead,
    // a later update would be overwritten by the retry of the earlier one.
    const heldRows = new Set()
    const holdRow = (event) => {
      if (isText(event.local_uuid)) heldRows.add(event.local_uuid)
    }
    for (const event of pending) {
      if (isText(event.local_uuid) && heldRows.has(event.local_uuid)) continue
      if (event.attempts >= MAX_ATTEMPTS) {
        holdRow(event)
        continue
      }
      let outcome
      try {
        outcome = await sendEvent(event, cloudIdOf)
      } catch (error) {
        outcome = 'failed'
        await native.outboxFail(event.event_uuid, errorText(error)).catch((failure) => {
          logger.warn('[outbox] recording a failure failed', failure)
        })
      }
      if (outcome !== 'sent') holdRow(event)
      if (outcome === 'offline') break
    }
  }

  async function drainOutbox() {
    if (!active() || draining || isHeld()) return
    draining = true
    try {
      await drainPass()
    } catch (error) {
      logger.warn('[outbox] drain pass failed', error)
    } finally {
      try {
        await refreshLocal()
      } finally {
        draining = false
      }
    }
  }

  async function retryAllOutbox() {
    try {
      await native.outboxResetAttempts()
    } catch {
      // The drain still sends whatever is not capped.
    }
    await drainOutbox()
  }

  return {
    isLoading: readonly(isLoading),
    lastSyncAt: readonly(lastSyncAt),
    syncError: readonly(syncError),
    claimConflict: readonly(claimConflict),
    clearClaimConflict: () => {
      claimConflict.value = null
    },
    pullCatalogue,
    drainOutbox,
    retryAllOutbox,
  }
}

function isText(value) {
  return typeof value === 'string' && value !== ''
}
