// Local snapshots of the database: the list, backing up, restoring, deleting, resetting, and the
// automatic backup taken at launch once a day or week. Every backup command of the page goes
// through here.
import { computed, readonly, ref, shallowRef } from 'vue'

export const BACKUP_SCHEDULE_KEY = 'backups.schedule'
export const LAST_AUTO_BACKUP_KEY = 'backups.lastAutoMs'
export const KEEP_AUTOMATIC = 14
export const DAY_MS = 86_400_000
export const LOCAL_OPERATOR = 'Local operator'

/** "off" or "weekly" when stored exactly so, "daily" for anything else. */
export function resolveSchedule(stored) {
  return stored === 'off' || stored === 'weekly' ? stored : 'daily'
}

/**
 * Whether the launch backup is due. A stamp later than now means the clock was moved back; the
 * stamp cannot be trusted then, and waiting for it could mean no backup for a long time.
 */
export function autoBackupDue(schedule, lastStored, nowMs) {
  if (schedule === 'off') return false
  const interval = schedule === 'weekly' ? 7 * DAY_MS : DAY_MS
  const parsed = Number(lastStored)
  const last = lastStored === null || lastStored === undefined || lastStored === '' || !Number.isFinite(parsed) ? 0 : parsed
  if (last > nowMs) return true
  return nowMs - last >= interval
}

/**
 * native: { isDesktopShell } and the backup commands of native/backups.js
 * settings: the settings store; connection: { tenantName } (ref)
 */
export function createBackups({ native, settings, connection, now = Date.now, logger = console }) {
  const backups = shallowRef([])
  const resetLog = shallowRef([])
  const outboxPending = ref(0)
  const loading = ref(false)
  // Whether the last read of the lists failed: what they hold is what was read before (nothing
  // before the first read that worked), never an empty list standing for a failure.
  const readFailed = ref(false)
  const busy = ref(false)
  // Why the last automatic backup failed, until one is taken: the Data section shows it, so a
  // backup that fails every launch is never failing unseen.
  const autoBackupFailure = ref(null)

  const schedule = computed(() => resolveSchedule(settings.get(BACKUP_SCHEDULE_KEY)))
  const inApp = () => native.isDesktopShell()
  const actor = () => String(connection.tenantName?.value ?? '').trim() || LOCAL_OPERATOR

  async function whileBusy(work) {
    busy.value = true
    try {
      return await work()
    } finally {
      busy.value = false
    }
  }

  async function refresh() {
    if (!inApp()) return
    loading.value = true
    try {
      const [list, log, pending] = await Promise.allSettled([
        native.listBackups(),
        native.readResetLog(),
        native.countOutboxPending(),
      ])
      // Each read that worked is taken; one that failed keeps what it read before.
      if (list.status === 'fulfilled') backups.value = Array.isArray(list.value) ? list.value : []
      if (log.status === 'fulfilled') resetLog.value = Array.isArray(log.value) ? log.value : []
      if (pending.status === 'fulfilled') outboxPending.value = Number(pending.value) || 0
      const failures = [list, log, pending].filter((read) => read.status === 'rejected')
      readFailed.value = failures.length > 0
      for (const failure of failures) logger.warn('[useBackups] a read failed; its list stays as last read', failure.reason)
    } finally {
      loading.value = false
    }
  }

  async function backupNow(reason = 'manual') {
    if (!inApp()) return
    await whileBusy(async () => {
      await native.createBackup({ reason, actor: actor(), note: null })
      // Backups work again: the failure of an earlier automatic one is no longer the news.
      autoBackupFailure.value = null
      await native.pruneBackups(KEEP_AUTOMATIC)
      await refresh()
    })
  }

  /** force: replace changes that have not reached the cloud too (they stay in the safety backup). */
  async function restore(file, force = false) {
    if (!inApp()) return
    await whileBusy(async () => {
      await native.restoreBackup({ file, actor: actor(), force: Boolean(force) })
      await refresh()
    })
  }

  async function reset(force) {
    if (!inApp()) return { tables_cleared: 0 }
    return whileBusy(async () => {
      const answer = await native.resetDatabase({ actor: actor(), force: Boolean(force) })
      await refresh()
      return { tables_cleared: Number(answer?.tables_cleared) || 0 }
    })
  }

  async function deleteBackup(file) {
    if (!inApp()) return
    await native.deleteBackup(file)
    await refresh()
  }

  async function revealFolder() {
    if (!inApp()) return
    await native.revealBackups()
  }

  const failureText = (error) => (typeof error === 'string' ? error : error?.message ?? String(error))

  async function maybeAutoBackup() {
    if (!inApp()) return
    try {
      const current = schedule.value
      if (!autoBackupDue(current, settings.get(LAST_AUTO_BACKUP_KEY), now())) return
      try {
        await native.createBackup({ reason: current, actor: actor(), note: null })
      } catch (error) {
        autoBackupFailure.value = failureText(error)
        throw error
      }
      autoBackupFailure.value = null
      await settings.set(LAST_AUTO_BACKUP_KEY, String(now()))
      await native.pruneBackups(KEEP_AUTOMATIC)
    } catch (error) {
      logger.warn('[useBackups] auto-backup skipped', error)
    }
  }

  return {
    backups: readonly(backups),
    resetLog: readonly(resetLog),
    outboxPending: readonly(outboxPending),
    loading: readonly(loading),
    readFailed: readonly(readFailed),
    busy: readonly(busy),
    autoBackupFailure: readonly(autoBackupFailure),
    schedule,
    setSchedule: (value) => settings.set(BACKUP_SCHEDULE_KEY, value || 'daily'),
    refresh,
    backupNow,
    restore,
    reset,
    deleteBackup,
    revealFolder,
    maybeAutoBackup,
  }
}
