// Keeps the local mirror and the cloud in step while connected: pulls the cloud catalogue into the
// mirror tables and drains the outbox into the cloud, one event at a time, in order.
import { readonly, ref, shallowRef } from 'vue'
import { isCloudRecord } from '../cloud/cloudRowValues.js'
import { coalescedPull } from '../cloud/coalescedPull.js'
import { cloudPath } from '../cloud/cloudUrl.js'
import { upsertEach } from '../cloud/upsertEach.js'
import { refusalText } from '../sync/refusalText.js'
import { catalogueCloudRow, greenLotCloudRow } from './catalogueRows.js'
import { cloudIdOfAnswer, isCloudId } from './cloudIds.js'
import { parseMirrorRow } from './createInventory.js'
import { OUTBOX_KINDS } from './outboxKinds.js'
import { localPseudoId } from './pseudoId.js'

export const MAX_ATTEMPTS = 5
// A cloud that fails on its side (a 5xx answer) is asked again after a wait
// that doubles with each failure up to a minute; such failures use up none of the event's tries,
// so a cloud down for minutes caps nothing, and a healed cloud gets the event within a minute.
export const RETRY_FIRST_WAIT_MS = 5_000
export const RETRY_LONGEST_WAIT_MS = 60_000
export { DRAIN_INTERVAL_MS } from './syncTriggers.js'

// For a page that is the only one on its outbox (tests of the engine alone).
const SOLE_DRAINER = Object.freeze({ acquire: async () => true, renew: async () => true, release: async () => {} })

const errorText = (error) => (typeof error === 'string' ? error : (error?.message ?? String(error)))

/**
 * native: the functions of native/inventory.js
 * request: the cloud client's request (path, init) → result
 * isShell: () => whether the core is there
 * isConnected: a ref, true while connected
 * refreshLocal: reloads the inventory module's lists
 * refreshOutbox: reloads its list of waiting events alone
 * kinds: the outbox kinds (outboxKinds.js)
 * isHeld: () => true while the drain must not send (drainHold.js)
 * lease: { acquire(), renew(), release() } → whether this page may drain (drainLease.js); every
 *   page on one core drains the same outbox, so only the lease holder sends
 * useAccount: () => resolves with the connected account's key once the core's tables hold that
 *   account's records (syncAccount.js); the engine neither pulls nor sends before it has
 * onPullAnswer: (worked) => told how each pull that asked the cloud ended: every read answered and
 *   landed (true), or not (false)
 */
export function createSyncEngine({
  native,
  request,
  isShell,
  isConnected,
  refreshLocal,
  refreshOutbox = refreshLocal,
  kinds = OUTBOX_KINDS,
  isHeld = () => false,
  lease = SOLE_DRAINER,
  useAccount = async () => null,
  onPullAnswer = () => {},
  logger = console,
  now = () => Date.now(),
  setTimer = setTimeout,
  clearTimer = clearTimeout,
}) {
  const isLoading = ref(false)
  const lastSyncAt = ref(null)
  const syncError = ref(null)
  const claimConflict = ref(null)
  const waitReasons = shallowRef(new Map())
  let draining = false
  let recountAfterPass = false
  // Cloud ids the core was told of during this page's life, by the local uuid of their row; they
  // spare a reload of the lists for every parent a later event names.
  const learnedIds = new Map()
  // Events the cloud failed on its side: event uuid → { failures, nextAt }.
  const retries = new Map()
  let wakeTimer = null

  function noteRetry(eventUuid) {
    const failures = (retries.get(eventUuid)?.failures ?? 0) + 1
    const wait = Math.min(RETRY_FIRST_WAIT_MS * 2 ** (failures - 1), RETRY_LONGEST_WAIT_MS)
    retries.set(eventUuid, { failures, nextAt: now() + wait })
  }

  // The next pass starts when the earliest waiting event is due, not only on the minute timer.
  function scheduleWake(pendingUuids) {
    if (wakeTimer !== null) clearTimer(wakeTimer)
    wakeTimer = null
    for (const uuid of retries.keys()) if (!pendingUuids.has(uuid)) retries.delete(uuid)
    if (retries.size === 0 || !active()) return
    const earliest = Math.min(...[...retries.values()].map((retry) => retry.nextAt))
    wakeTimer = setTimer(() => {
      wakeTimer = null
      void drainOutbox()
    }, Math.max(0, earliest - now()))
  }

  const active = () => isShell() && isConnected.value

  // The account the tables must hold before a pull or a pass: the connected one, told to the core
  // first. An event belongs to the account it was made under and goes to no other.
  async function enterAccount() {
    return useAccount()
  }
  const belongsTo = (event, key) => event.account === null || event.account === undefined || event.account === key

  // A read the cloud fails skips its table; the first such failure is kept for the screens, so a
  // refresh that brought nothing in does not pass for one that did.
  async function readCatalogue(path, failures) {
    const answer = await request(cloudPath(path), { method: 'GET' })
    if (!answer.ok) {
      if (answer.error?.code !== 'no_connection') failures.push(answer.error)
      return null
    }
    if (!Array.isArray(answer.data?.data)) throw new Error(`The cloud's ${path} answer has no data list`)
    return answer.data.data
  }

  async function storedLots() {
    const rows = await native.listLots()
    return (Array.isArray(rows) ? rows : []).filter((r) => r.id !== null).map(parseMirrorRow)
  }

  // The greens list names the lots on hand. A synced lot it no longer names ran out (or went) in
  // the cloud: it is no longer on hand here either, unless a local change of it is still on its way.
  async function emptiedLotRows(greens, stored, at) {
    const listed = new Set(greens.map((green) => green.lot_id))
    const waiting = new Set((await native.outboxPending()).map((event) => event.local_uuid).filter(isText))
    return stored
      .filter((row) => !listed.has(row.id) && !waiting.has(row.local_uuid) && Number(row.data.weight_balance) !== 0)
      .map((row) => ({ id: row.id, data: JSON.stringify({ ...row.data, weight_balance: 0 }), created_at: row.created_at, updated_at: at, deleted_at: null }))
  }

  // Announcements arriving while a pull runs fold into one more pull after it (one running, at most
  // one following), so a burst of them costs two pulls, and an older answer never lands last.
  const pullCatalogue = coalescedPull(pullOnce)

  async function pullOnce() {
    if (!active()) return
    isLoading.value = true
    syncError.value = null
    try {
      const failures = []
      try {
        await enterAccount()
      } catch (error) {
        // The page follows the account another page switched the program to, and pulls for it then.
        if (error?.account !== undefined) return
        throw error
      }
      // The core's clock before the reads: a change that reaches the cloud while they are out may
      // not be in their answers, and the core keeps the rows of such changes as they are here.
      const pullStartedAt = await native.pullStart()
      const [beans, suppliers, locations, greens] = await Promise.all(
        ['beans', 'suppliers', 'warehouse-locations', 'greens'].map((path) => readCatalogue(path, failures)),
      )
      const at = now()
      // One odd record (null, an id the store cannot hold) is left out; the others land.
      const rowsOf = (records) => records.filter(isCloudRecord).map((record) => catalogueCloudRow(record, at))
      const warn = (text) => logger.warn(`[useInventory] ${text}`)
      const upsertOf = (upsert) => (rows) => upsert(rows, pullStartedAt)
      if (beans) await upsertEach(upsertOf(native.upsertBeans), rowsOf(beans), warn)
      if (locations) await upsertEach(upsertOf(native.upsertWarehouseLocations), rowsOf(locations), warn)
      if (suppliers) await upsertEach(upsertOf(native.upsertSuppliers), rowsOf(suppliers), warn)
      if (greens) {
        const stored = await storedLots()
        const byId = new Map(stored.map((row) => [row.id, row.data]))
        const records = greens.filter(isCloudRecord)
        const emptied = await emptiedLotRows(records, stored, at)
        const lots = records.map((green) => greenLotCloudRow(green, byId.get(green.lot_id) ?? null, at))
        await upsertEach(upsertOf(native.upsertLots), [...lots, ...emptied], warn)
      }
      await refreshLocal()
      lastSyncAt.value = now()
      if (failures.length > 0) syncError.value = `${failures[0].code}: ${failures[0].message}`
      onPullAnswer(failures.length === 0)
    } catch (error) {
      syncError.value = errorText(error)
      onPullAnswer(false)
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
    async function cloudIdOf(table, localUuid) {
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
    async function lotByPseudoId(pseudoId) {
      const lots = (await lists()).lots ?? []
      return lots.find((row) => isText(row.local_uuid) && localPseudoId(row.local_uuid) === pseudoId) ?? null
    }
    return { cloudIdOf, lotByPseudoId }
  }

  // What keeps an event in order with others: the row it stands for, and for an event that acts on
  // a schedule that schedule, by its local uuid and by its cloud id once known, so a step queued
  // against the local schedule and one queued against its cloud row still go out in turn.
  async function orderKeysOf(event, payload, kind, lookups) {
    const keys = new Set()
    if (isText(event.local_uuid)) keys.add(event.local_uuid)
    if (!kind?.actsOnSchedule || payload === null) return keys
    const localUuid = payload.didadir_local_schedule_uuid
    if (isText(localUuid)) {
      keys.add(localUuid)
      const cloudId = await lookups.cloudIdOf('schedules', localUuid).catch(() => null)
      if (cloudId !== null) keys.add(`schedule#${cloudId}`)
    }
    for (const id of [payload.schedule_id, payload.roast_schedule_id]) {
      if (isCloudId(id)) keys.add(`schedule#${id}`)
    }
    return keys
  }

  function parsedPayload(event) {
    try {
      const payload = JSON.parse(event.payload)
      return payload !== null && typeof payload === 'object' && !Array.isArray(payload) ? payload : null
    } catch {
      return null
    }
  }

  async function sendEvent(event, lookups) {
    const kind = kinds[event.event_type]
    const payload = JSON.parse(event.payload)
    if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) {
      throw new Error('Outbox payload is not a JSON object')
    }
    payload.didadir_event_uuid = event.event_uuid
    if (!kind) {
      await native.outboxFail(event.event_uuid, `Unknown event_type: ${event.event_type}`)
      return { outcome: 'failed' }
    }
    const ctx = { event, ...lookups }
    for (const step of kind.resolve ?? []) {
      const outcome = await step(payload, ctx)
      if (outcome?.defer !== undefined) {
        logger.info(outcome.text, outcome.defer)
        return { outcome: 'deferred', text: outcome.text }
      }
      if (outcome?.fail !== undefined) {
        await native.outboxFail(event.event_uuid, outcome.fail)
        return { outcome: 'failed' }
      }
    }
    const { method, path, body } = kind.request(payload, ctx)
    const answer = await request(path, { method, body: typeof body === 'string' ? body : JSON.stringify(body) })
    if (answer.ok) {
      retries.delete(event.event_uuid)
      const cloudId = cloudIdOfAnswer(answer.data?.data)
      await native.outboxComplete(event.event_uuid, cloudId, JSON.stringify(answer.data ?? null))
      if (cloudId !== null && isText(event.local_uuid)) learnedIds.set(event.local_uuid, cloudId)
      return { outcome: 'sent' }
    }
    const { error } = answer
    // No answer at all: the cloud did not refuse this event, it was not reached. That is no
    // attempt; the event keeps its count and goes out when the cloud is back.
    if (error.code === 'network_error') return { outcome: 'offline' }
    // The cloud no longer takes the token (the cloud client has ended the session): no fault of
    // the event. It keeps its tries and waits, with every other, until the user gives a new
    // connection string.
    if (error.code === 'invalid_token') {
      await native.outboxNoteError(event.event_uuid, `${error.code}: ${error.message}`)
      return { outcome: 'tokenRejected' }
    }
    if (kind.settleOnError?.(error, ctx)) {
      const refusal = error.body ?? {}
      claimConflict.value = {
        scheduleId: payload.schedule_id ?? null,
        reason: refusal.error ?? 'claimed_elsewhere',
        owner: refusal.owner ?? null,
        at: now(),
      }
      await native.outboxComplete(event.event_uuid, null, JSON.stringify(refusal))
      return { outcome: 'sent' }
    }
    if (isCloudSideFailure(error)) {
      await native.outboxNoteError(event.event_uuid, `${error.code}: ${error.message}`)
      noteRetry(event.event_uuid)
      return { outcome: 'retrying' }
    }
    await native.outboxFail(event.event_uuid, refusalText(error))
    return { outcome: 'failed' }
  }

  function waitingFor(text) {
    if (text.includes('bean not synced')) return 'beans'
    if (text.includes('supplier not synced')) return 'suppliers'
    if (text.includes('lot not synced')) return 'lots'
    return 'schedules'
  }

  async function drainPass() {
    const key = await enterAccount()
    const all = await native.outboxPending()
    const lookups = passLookups()
    // Why each event that stayed pending did so, for the pending-sync details.
    const reasons = new Map()
    // Events of other accounts wait for theirs; they hold nothing back here.
    for (const event of all) if (!belongsTo(event, key)) reasons.set(event.event_uuid, { kind: 'account', account: event.account })
    const pending = all.filter((event) => belongsTo(event, key))
    // An event that could not go out this pass keeps the later events of its row (and of its
    // schedule) back too: sent ahead, a later change would be overwritten by the retry of the
    // earlier one, or a batch's steps would reach the cloud out of turn. Each held key remembers
    // the event at the head of the queue.
    const heads = new Map()
    const hold = (keys, event) => {
      for (const key of keys) if (!heads.has(key)) heads.set(key, event)
    }
    const headOf = (keys) => {
      for (const key of keys) if (heads.has(key)) return heads.get(key)
      return null
    }
    for (let i = 0; i < pending.length; i++) {
      const event = pending[i]
      const kind = kinds[event.event_type]
      const keys = await orderKeysOf(event, parsedPayload(event), kind, lookups)
      const head = headOf(keys)
      if (head) {
        reasons.set(event.event_uuid, { kind: 'behind', headUuid: head.event_uuid, headType: head.event_type })
        hold(keys, head)
        continue
      }
      if (event.attempts >= MAX_ATTEMPTS) {
        if (!kind?.capStopsHolding) hold(keys, event)
        continue
      }
      const retry = retries.get(event.event_uuid)
      if (retry && retry.nextAt > now()) {
        reasons.set(event.event_uuid, { kind: 'retrying', at: retry.nextAt, failures: retry.failures })
        hold(keys, event)
        continue
      }
      if (!(await lease.renew())) break
      let sent
      try {
        sent = await sendEvent(event, lookups)
      } catch (error) {
        sent = { outcome: 'failed' }
        await native.outboxFail(event.event_uuid, errorText(error)).catch((failure) => {
          logger.warn('[outbox] recording a failure failed', failure)
        })
      }
      if (sent.outcome === 'sent') continue
      hold(keys, event)
      if (sent.outcome === 'retrying') {
        const retry = retries.get(event.event_uuid)
        reasons.set(event.event_uuid, { kind: 'retrying', at: retry?.nextAt ?? now(), failures: retry?.failures ?? 1 })
      }
      if (sent.outcome === 'deferred') reasons.set(event.event_uuid, { kind: 'parent', parent: waitingFor(sent.text) })
      if (sent.outcome === 'offline') {
        for (const rest of pending.slice(i)) reasons.set(rest.event_uuid, { kind: 'offline' })
        break
      }
      if (sent.outcome === 'tokenRejected') {
        for (const rest of pending.slice(i)) reasons.set(rest.event_uuid, { kind: 'token' })
        break
      }
    }
    waitReasons.value = reasons
    return new Set(pending.map((event) => event.event_uuid))
  }

  // A drain is asked for right after a module queued an event: whether or not a pass can run now,
  // the waiting events are read again, so the count of what waits never lags the outbox (a
  // request during a pass reads them once more after it).
  async function recountOutbox() {
    try {
      await refreshOutbox()
    } catch (error) {
      logger.warn('[outbox] reading the waiting events failed', error)
    }
  }

  async function drainOutbox() {
    if (draining) {
      recountAfterPass = true
      return
    }
    if (!active() || isHeld()) {
      await recountOutbox()
      return
    }
    draining = true
    let leased = false
    let stillPending = null
    try {
      // Every page on this core drains the same outbox: only the one holding the core's lease sends.
      leased = await lease.acquire()
      if (leased) stillPending = await drainPass()
    } catch (error) {
      logger.warn('[outbox] drain pass failed', error)
    } finally {
      try {
        if (leased) await lease.release()
      } catch (error) {
        logger.warn('[outbox] giving the drain lease back failed', error)
      }
      try {
        await refreshLocal()
      } finally {
        draining = false
        if (stillPending) scheduleWake(stillPending)
      }
      if (recountAfterPass) {
        recountAfterPass = false
        await recountOutbox()
      }
    }
  }

  /** Retries one event: its own count and that of the event its row waits behind, then drains. */
  async function retryEvent(eventUuid) {
    const reason = waitReasons.value.get(eventUuid)
    retries.delete(eventUuid)
    if (reason?.kind === 'behind') retries.delete(reason.headUuid)
    await native.outboxResetOne(eventUuid)
    if (reason?.kind === 'behind') await native.outboxResetOne(reason.headUuid)
    await drainOutbox()
  }

  async function retryAllOutbox() {
    retries.clear()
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
    /** Why each still pending event waited in the last pass: Map event uuid → { kind: 'behind',
     *  headUuid, headType } | { kind: 'parent', parent: 'beans'|'suppliers'|'lots'|'schedules' } |
     *  { kind: 'offline' } | { kind: 'retrying', at, failures } (the cloud failed on its side
     *  `failures` times in a row; asked again at `at` by itself) | { kind: 'token' } (the cloud no
     *  longer takes the token) | { kind: 'account', account } (made under another cloud account). */
    waitReasons: readonly(waitReasons),
    pullCatalogue,
    drainOutbox,
    retryAllOutbox,
    retryEvent,
  }
}

// 5xx, a timeout the cloud reported (408) or its asking to slow down (429): nothing was wrong
// with the event itself.
function isCloudSideFailure(error) {
  return error.code === 'server_error' && (error.status >= 500 || error.status === 408 || error.status === 429)
}

// How many failures in a row on the cloud's side make a change one the user is told of by name.
export const LONG_FAILURE_RUN = 10

function isText(value) {
  return typeof value === 'string' && value !== ''
}
