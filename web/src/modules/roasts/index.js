// The page's one roast history: the roasts stored here joined with the finished schedule rows.
import { computed, readonly, shallowRef } from 'vue'
import { isDesktopShell } from '../../native/index.js'
import { listStoredRoasts } from '../../native/roasts.js'
import { findScheduleCloudId } from '../../native/schedules.js'
import { useCuppings } from '../cuppings/index.js'
import { refreshLocalSchedules, useSchedule } from '../schedule/index.js'
import { mergeRoastHistory, storedRoastRow } from './historyRows.js'

export * from './historyRows.js'

// Held once for the whole page: every screen that reads the history sees the same rows.
const storedRoasts = shallowRef([])
const scheduleCloudIds = shallowRef(new Map())
// Whether the last read of the stored roasts failed: the rows last read stay, never an empty list.
const storedReadFailed = shallowRef(false)

// The cloud ids of the local schedules the stored roasts name; a schedule the cloud has not
// accepted yet has none, and its roast is matched by the uuid alone. A cloud id never changes once
// given, so the ones found before are kept and only the others are asked for again.
async function lookUpScheduleCloudIds(summaries, known) {
  const uuids = new Set(summaries.filter((s) => !Number.isInteger(s.roastScheduleId) && s.scheduleLocalUuid).map((s) => s.scheduleLocalUuid))
  const found = new Map([...known].filter(([uuid]) => uuids.has(uuid)))
  for (const uuid of uuids) {
    if (found.has(uuid)) continue
    try {
      const id = await findScheduleCloudId(uuid)
      if (Number.isInteger(id)) found.set(uuid, id)
    } catch (failure) {
      console.warn('[useRoasts] schedule look-up failed', failure)
    }
  }
  return found
}

const NO_SCORES = new Map()

const sameCloudIds = (found, held) => found.size === held.size && [...found].every(([uuid, id]) => held.get(uuid) === id)

// Whether two readings of the stored roasts hold the same roasts with the same values, in the same order.
function sameSummaries(read, held) {
  if (read.length !== held.length) return false
  for (let i = 0; i < read.length; i++) {
    const a = read[i]
    const b = held[i]
    let keys = 0
    for (const key in a) {
      if (a[key] !== b[key]) return false
      keys += 1
    }
    for (const key in b) keys -= 1
    if (keys !== 0) return false
  }
  return true
}

/** The roasts stored here as history rows without their cupping scores, for screens that need no more. */
export const storedRoastRows = computed(() => {
  const cloudIds = scheduleCloudIds.value
  return storedRoasts.value.map((summary) => storedRoastRow(summary, NO_SCORES, cloudIds.get(summary.scheduleLocalUuid) ?? null))
})

// The joined history, made once for the whole page and made again only when what it is made of
// changes: a screen opened again finds it made, and a schedule or cupping read again takes the
// stored roasts' rows as they were made.
let joinedHistory = null
function roastHistory(schedule, cuppings) {
  joinedHistory ??= computed(() =>
    mergeRoastHistory({
      summaries: storedRoasts.value,
      stored: storedRoastRows.value,
      schedule: schedule.value,
      cuppings: cuppings.value,
      scheduleCloudIds: scheduleCloudIds.value,
    }),
  )
  return joinedHistory
}

/** Reads the roasts stored here again (the schedule is left as it is). */
export async function refreshStoredRoasts() {
  if (!isDesktopShell()) return
  try {
    const summaries = await listStoredRoasts()
    const list = Array.isArray(summaries) ? summaries : []
    const ids = await lookUpScheduleCloudIds(list, scheduleCloudIds.value)
    // The same roasts read again keep the rows made of them: each opening of the history reads
    // every stored roast, most often to find them as they were.
    if (!sameCloudIds(ids, scheduleCloudIds.value)) scheduleCloudIds.value = ids
    if (!sameSummaries(list, storedRoasts.value)) storedRoasts.value = list
    storedReadFailed.value = false
  } catch (failure) {
    console.warn('[useRoasts] roasts_list failed; the roasts stay as last read', failure)
    storedReadFailed.value = true
  }
}

export function useRoasts() {
  // The schedule fetch joins one already under way: the screen's entry starts one, and its first
  // load (or a Retry pressed meanwhile) would otherwise send the same request again.
  const { schedule, isLoading, error, localReadFailed: scheduleReadFailed, refreshOnce: refreshSchedule } = useSchedule()
  const { cuppings } = useCuppings()

  async function refresh() {
    await Promise.all([refreshSchedule(), refreshLocalSchedules()])
    await refreshStoredRoasts()
  }

  const roasts = roastHistory(schedule, cuppings)
  // error: the code of the schedule's last failed fetch (the cloud's finished batches), else null.
  // storedReadFailed, scheduleReadFailed: whether the last read of the roasts stored here, or of the
  // batches planned here, failed.
  return { roasts, isLoading, error, storedReadFailed: readonly(storedReadFailed), scheduleReadFailed, refresh }
}
