// The page's one audit-log view state.
import { useCloudApi } from '../cloud/index.js'
import { useConnection } from '../connection/index.js'
import { createAuditLog } from './createAuditLog.js'

export { AUDIT_EVENT_TYPES, AUDIT_PER_PAGE, auditLogPath, createAuditLog } from './createAuditLog.js'

let auditLog = null

export function useAuditLog() {
  auditLog ??= createAuditLog({ connection: useConnection(), api: useCloudApi() })
  return auditLog
}
