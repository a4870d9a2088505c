// The roast schedule of the page: today's cloud schedule (cached for offline use) merged after the
// local schedules the cloud has not accepted yet. One state for the whole page; every screen that
// uses it refreshes on entry. The state's own watchers (connection up, sign-out) live for the page,
// never inside the screen that happened to use it first.
import { computed, effectScope, readonly, shallowRef, unref, watch } from 'vue'
import { isCloudRecord } from '../cloud/cloudRowValues.js'
import { mapCloudScheduleRow, mapLocalScheduleRow } from './scheduleRows.js'

export const SCHEDULE_CACHE_KEY = 'schedule.cache.v1'
export const SCHEDULE_TODAY_PATH = '/api/bridge/schedule/today'

export function readScheduleCache(text) {
  if (!text) return null
  try {
    const cache = JSON.parse(text)
    if (typeof cache?.host !== 'string' || !Array.isArray(cache.rows)) return null
    return cache
  } catch {
    return null
  }
}

/**
 * settings: { get, set }; connection: { isConnected, host, mode };
 * request: (path, init) => Promise<CloudResult>; native: { isDesktopShell(), listUnsynced() };
 * subscribeChanges: (handler) => unsubscribe, for the cloud's announcements of schedule changes.
 * subscribeReconnect: (handler) => unsubscribe, for the realtime channel coming back.
 * rowHeldByRoast: () => { num, status } | null, the row a roast in progress holds and its mark.
 * onAnswer: (worked) => told whether the cloud's answer to each fetch that is applied worked.
 */
export function createSchedule({
  settings,
  connection,
  request,
  native,
  subscribeChanges = null,
  subscribeReconnect = null,
  rowHeldByRoast = () => null,
  onAnswer = () => {},
  now = Date.now,
  logger = console,
}) {
  const cloudRows = shallowRef([])
  const localRows = shallowRef([])
  // Whether the last read of the local rows failed.
  const localReadFailed = shallowRef(false)
  const isLoading = shallowRef(false)
  const error = shallowRef(null)
  const lastFetchedAt = shallowRef(null)
  const cacheHost = shallowRef(null)
  let started = false

  const isConnected = computed(() => unref(connection.isConnected))
  // Cloud rows belong to the host they came from: another account never sees them, even connected
  // and before its own first answer.
  const cloudPart = computed(() => (cacheHost.value && cacheHost.value === unref(connection.host) ? cloudRows.value : []))
  const schedule = computed(() => [...localRows.value, ...cloudPart.value])
  const isShowingCache = computed(() => !isConnected.value && schedule.value.length > 0)

  async function refreshLocalSchedules() {
    if (!native.isDesktopShell()) {
      localRows.value = []
      return
    }
    try {
      const rows = await native.listUnsynced()
      localRows.value = (Array.isArray(rows) ? rows : []).map(mapLocalScheduleRow)
      localReadFailed.value = false
    } catch (failure) {
      // A failed read is no empty schedule: the rows last read stay, and the screens say they may
      // be out of date.
      logger.warn('[useSchedule] schedules_list_unsynced failed; the local rows stay as last read', failure)
      localReadFailed.value = true
    }
  }

  function writeCache(text, failureMessage) {
    Promise.resolve()
      .then(() => settings.set(SCHEDULE_CACHE_KEY, text))
      .catch((failure) => logger.warn(failureMessage, failure))
  }

  // Fetches are numbered: an answer older than one already applied is dropped, so a slow answer
  // never replaces a newer schedule (or a newer failure). Screens entering together share the
  // fetch in flight; an announced change always fetches afresh.
  let fetchesStarted = 0
  let newestApplied = 0
  let fetchesInFlight = 0
  let inFlight = null

  async function fetchToday() {
    const number = ++fetchesStarted
    fetchesInFlight += 1
    isLoading.value = true
    error.value = null
    const host = unref(connection.host)
    let answer
    try {
      answer = await request(SCHEDULE_TODAY_PATH, { method: 'GET' })
    } finally {
      fetchesInFlight -= 1
      isLoading.value = fetchesInFlight > 0
    }
    if (number < newestApplied) return
    newestApplied = number
    // Signed out or switched to another account while the answer was on its way: not this host's.
    const sameConnection = isConnected.value && unref(connection.host) === host
    if (sameConnection) onAnswer(answer.ok)
    if (!answer.ok) {
      // A refused token ends the session in the cloud client, for every caller alike; the rows
      // fetched before stay, as after any failed fetch.
      error.value = answer.error.code
      return
    }
    error.value = null
    if (!sameConnection) return
    const list = Array.isArray(answer.data?.data) ? answer.data.data : []
    // One row that is no record (null, a number) is left out; the others are today's schedule.
    const rows = keepRoastMark(list.filter(isCloudRecord).map(mapCloudScheduleRow))
    const at = now()
    cloudRows.value = rows
    lastFetchedAt.value = at
    cacheHost.value = host
    writeCache(JSON.stringify({ host: cacheHost.value, fetched_at: at, rows }), '[schedule] cache write failed')
    void refreshLocalSchedules()
  }

  // The cloud hears of a charge through the outbox, maybe long after: until then its answer still
  // says the batch is waiting, and a roast in progress keeps the mark it gave its row.
  const FINAL = new Set(['done', 'cancelled'])
  function keepRoastMark(rows) {
    const held = rowHeldByRoast()
    if (!held) return rows
    return rows.map((row) => (row.num === held.num && !FINAL.has(row.status) ? { ...row, status: held.status } : row))
  }

  /** Fetches today's cloud schedule now. */
  function refresh() {
    if (!isConnected.value) {
      error.value = null
      return Promise.resolve()
    }
    const fetch = fetchToday()
    inFlight = fetch
    fetch.finally(() => {
      if (inFlight === fetch) inFlight = null
    }).catch(() => {})
    return fetch
  }

  /** A screen's entry or the connection coming up: joins a fetch that is already under way. */
  function refreshOnce() {
    return inFlight ?? refresh()
  }

  // Announcements and realtime reconnects: one fetch running, at most one more after it, so a burst
  // of them costs two fetches; the one after starts once the announcement was made.
  let followUp = null
  function refreshAnnounced() {
    if (followUp) return followUp
    if (!inFlight) return refresh()
    followUp = inFlight
      .catch(() => {})
      .then(() => {
        followUp = null
        return refresh()
      })
    return followUp
  }

  function patchIn(list, num, patch) {
    const at = list.value.findIndex((row) => row.num === num)
    if (at < 0) return false
    const next = list.value.slice()
    next[at] = { ...next[at], ...patch }
    list.value = next
    return true
  }

  /** Merges `patch` into the shown row `num` until the next refresh of its source replaces it. */
  function updateRowLocally(num, patch) {
    if (!patchIn(cloudRows, num, patch)) patchIn(localRows, num, patch)
  }

  /** The shown row `num`, for undoing a patch. */
  function rowByNum(num) {
    return cloudRows.value.find((row) => row.num === num) ?? localRows.value.find((row) => row.num === num) ?? null
  }

  function clearCloudSide() {
    cloudRows.value = []
    cacheHost.value = null
    lastFetchedAt.value = null
    writeCache('', '[schedule] cache clear failed')
  }

  function start() {
    if (started) return
    started = true
    const cache = readScheduleCache(settings.get(SCHEDULE_CACHE_KEY))
    if (cache) {
      cloudRows.value = cache.rows
      cacheHost.value = cache.host
      lastFetchedAt.value = typeof cache.fetched_at === 'number' ? cache.fetched_at : null
    }
    void refreshLocalSchedules()
    const whileConnected = () => {
      if (isConnected.value) void refreshAnnounced()
    }
    subscribeChanges?.(whileConnected)
    // Announcements missed while the channel was down are caught up with one fetch.
    subscribeReconnect?.(whileConnected)
    effectScope(true).run(() => {
      watch(isConnected, (connected) => connected && void refreshOnce())
      // Signing out ends the account: its rows and cache go.
      watch(
        () => unref(connection.mode),
        (mode, previous) => {
          if (mode === 'auth' && previous !== 'auth') clearCloudSide()
        },
      )
    })
  }

  /** One screen's use: starts the state once, then fetches on entry while connected. */
  function use() {
    start()
    if (isConnected.value) void refreshOnce()
    return {
      schedule,
      isLoading: readonly(isLoading),
      error: readonly(error),
      localReadFailed: readonly(localReadFailed),
      lastFetchedAt: readonly(lastFetchedAt),
      isShowingCache,
      refresh,
      refreshOnce,
      updateRowLocally,
      rowByNum,
    }
  }

  return { start, use, refreshLocalSchedules, refresh, schedule, updateRowLocally, rowByNum }
}
