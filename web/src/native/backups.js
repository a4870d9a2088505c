// The database's backup, restore and reset commands, one function each.
import { invokeCommand } from './index.js'

export const listBackups = () => invokeCommand('db_backups_list', {})
export const readResetLog = () => invokeCommand('db_reset_log', {})
export const countOutboxPending = () => invokeCommand('db_outbox_pending', {})
export const createBackup = ({ reason, actor, note = null }) => invokeCommand('db_backup_create', { reason, actor, note })
export const pruneBackups = (keep) => invokeCommand('db_backups_prune', { keep })
export const deleteBackup = (file) => invokeCommand('db_backup_delete', { file })
export const revealBackups = () => invokeCommand('db_backups_reveal', {})
export const restoreBackup = ({ file, actor, force = false }) => invokeCommand('db_backup_restore', { file, actor, force })
/** The quick check of the database file: null when sound, else { file, problem, backups }. */
export const checkDatabase = () => invokeCommand('db_check', {})
export const resetDatabase = ({ actor, force }) => invokeCommand('db_reset', { actor, force })
