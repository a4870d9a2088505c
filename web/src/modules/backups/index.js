// The page's one backups module, so the launch backup and Preferences see the same lists.
import * as backupCommands from '../../native/backups.js'
import { isDesktopShell } from '../../native/index.js'
import { useConnection } from '../connection/index.js'
import { useSettings } from '../settings/index.js'
import { createBackups } from './createBackups.js'

export * from './backupFormat.js'
export { revealFailureFolder } from './revealFailure.js'
export { BACKUP_SCHEDULE_KEY, KEEP_AUTOMATIC, LAST_AUTO_BACKUP_KEY, LOCAL_OPERATOR, autoBackupDue, createBackups, resolveSchedule } from './createBackups.js'

let backups = null

export function useBackups() {
  backups ??= createBackups({
    native: { isDesktopShell, ...backupCommands },
    settings: useSettings(),
    connection: useConnection(),
  })
  return backups
}
