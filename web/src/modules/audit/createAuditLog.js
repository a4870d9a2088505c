// The cloud's audit log as the Preferences section shows it: one page of rows, its meta, the
// chosen event type. Kept for the life of the page, so reopening the section shows the last load.
import { readonly, ref, shallowRef } from 'vue'
import { CLOUD_API_PREFIX } from '../cloud/cloudUrl.js'
import { isPlainObject } from '../settings/jsonSetting.js'

export const AUDIT_PER_PAGE = 50

export const AUDIT_EVENT_TYPES = Object.freeze([
  { value: 'receive', labelKey: 'receive' },
  { value: 'lot.update', labelKey: 'lotUpdate' },
  { value: 'lot.writeoff', labelKey: 'lotWriteoff' },
  { value: 'lot.delete', labelKey: 'lotDelete' },
  { value: 'bean.upsert', labelKey: 'beanUpsert' },
  { value: 'supplier.upsert', labelKey: 'supplierUpsert' },
  { value: 'schedule.create', labelKey: 'scheduleCreate' },
  { value: 'schedule.weighed_out', labelKey: 'scheduleWeighedOut' },
])

/** The request path of page n: page, per_page and (when chosen) event_type, in this order. */
export function auditLogPath(page, eventType) {
  const query = new URLSearchParams({ page: String(page), per_page: String(AUDIT_PER_PAGE) })
  if (eventType) query.set('event_type', eventType)
  return `${CLOUD_API_PREFIX}audit-log?${query}`
}

const INITIAL_META = Object.freeze({ current_page: 1, last_page: 1, per_page: AUDIT_PER_PAGE, total: 0 })

/** connection: { isConnected } (ref); api: { request } */
export function createAuditLog({ connection, api }) {
  const rows = shallowRef([])
  const meta = shallowRef({ ...INITIAL_META })
  const page = ref(1)
  const eventType = ref(null)
  const loading = ref(false)

  // A slower answer to an older request must not replace a newer one.
  let latest = 0
  async function load(n = page.value) {
    if (!connection.isConnected.value) return
    const ticket = ++latest
    loading.value = true
    try {
      const result = await api.request(auditLogPath(n, eventType.value), { method: 'GET' })
      if (ticket !== latest || !result.ok) return
      const body = result.data
      if (!isPlainObject(body) || !Array.isArray(body.data)) return
      rows.value = body.data
      if (isPlainObject(body.meta)) meta.value = { ...INITIAL_META, ...body.meta }
      page.value = Number(meta.value.current_page) || n
    } finally {
      if (ticket === latest) loading.value = false
    }
  }

  return {
    rows: readonly(rows),
    meta: readonly(meta),
    page: readonly(page),
    eventType: readonly(eventType),
    loading: readonly(loading),
    load,
    setEventType(value) {
      eventType.value = value || null
      return load(1)
    },
  }
}
