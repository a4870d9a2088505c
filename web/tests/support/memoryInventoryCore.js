// The core's mirror tables and outbox held in memory, with the rules the sync engine relies on:
// pending events oldest first, completion copies a cloud id onto the event's row when the row has
// none, upserts match by cloud id and replace data whole (but never over a row whose change is
// pending or was delivered since the pull began), lists leave soft-deleted rows out.
// Its functions have the names of native/inventory.js.
let clock = 1_000
// Uuids stay unique across the cores of one test file: the fake cloud remembers event uuids.
let uuid = 0

const TABLES = ['beans', 'suppliers', 'locations', 'lots']

export function createMemoryInventoryCore() {
  const tables = Object.fromEntries(TABLES.map((name) => [name, []]))
  const schedules = new Map()
  const outbox = []
  const lease = { holder: null }
  const nextUuid = (prefix) => `${prefix}-${++uuid}`

  const listOf = (name) => async () => tables[name].filter((row) => row.deleted_at === null).map((row) => ({ ...row }))
  // Like the core, a pulled row leaves alone a row whose change is pending, or was delivered at or
  // after the pull began reading.
  const changedSince = (localUuid, pullStartedAt) =>
    outbox.some((e) => e.local_uuid === localUuid && (e.completed_at === null || (pullStartedAt !== null && e.completed_at >= pullStartedAt)))
  const upsertInto = (name) => async (rows, pullStartedAt = null) => {
    // Like the core, a batch with one row whose id is no whole number is refused whole.
    const odd = rows.find((row) => !Number.isSafeInteger(row.id))
    if (odd) throw new Error(`invalid args \`rows\`: invalid type: ${JSON.stringify(odd.id)}, expected i64`)
    for (const row of rows) {
      const found = tables[name].find((r) => r.id === row.id)
      if (found && changedSince(found.local_uuid, pullStartedAt)) continue
      if (found) Object.assign(found, { data: row.data, sync_status: 'synced', updated_at: row.updated_at, deleted_at: row.deleted_at ?? null })
      else tables[name].push({ local_uuid: nextUuid(name), id: row.id, data: row.data, sync_status: 'synced', created_at: row.created_at, updated_at: row.updated_at, deleted_at: row.deleted_at ?? null })
    }
    return null
  }
  const eventOf = (eventUuid) => outbox.find((e) => e.event_uuid === eventUuid)

  return {
    tables,
    outbox,
    schedules,
    /** A local row as a create command writes it; answers its local uuid. */
    addRow(name, data, { id = null, localUuid = nextUuid(name), deleted = false } = {}) {
      tables[name].push({ local_uuid: localUuid, id, data: JSON.stringify(data), sync_status: id === null ? 'pending_push' : 'synced', created_at: ++clock, updated_at: clock, deleted_at: deleted ? clock : null })
      return localUuid
    },
    /** An outbox event as a command enqueues it; answers its uuid. */
    enqueue(type, payload, localUuid = null, { attempts = 0 } = {}) {
      const event = { event_uuid: nextUuid('event'), event_type: type, payload: typeof payload === 'string' ? payload : JSON.stringify(payload), local_uuid: localUuid, created_at: ++clock, attempts, last_error: null, completed_at: null, result: null }
      outbox.push(event)
      return event.event_uuid
    },
    rowData(name, localUuid) {
      return JSON.parse(tables[name].find((r) => r.local_uuid === localUuid).data)
    },
    async pullStart() {
      return ++clock
    },
    listBeans: listOf('beans'),
    listSuppliers: listOf('suppliers'),
    listWarehouseLocations: listOf('locations'),
    listLots: listOf('lots'),
    upsertBeans: upsertInto('beans'),
    upsertSuppliers: upsertInto('suppliers'),
    upsertWarehouseLocations: upsertInto('locations'),
    upsertLots: upsertInto('lots'),
    async outboxPending() {
      return outbox.filter((e) => e.completed_at === null).map((e) => ({ ...e }))
    },
    async outboxComplete(eventUuid, cloudId, resultJson) {
      const event = eventOf(eventUuid)
      if (!event) return null
      Object.assign(event, { completed_at: ++clock, result: resultJson, last_error: null })
      if (cloudId !== null && event.local_uuid) {
        for (const name of TABLES) {
          const row = tables[name].find((r) => r.local_uuid === event.local_uuid && r.id === null)
          if (row && !tables[name].some((r) => r.id === cloudId)) Object.assign(row, { id: cloudId, sync_status: 'synced' })
        }
      }
      return null
    },
    async outboxFail(eventUuid, error) {
      const event = eventOf(eventUuid)
      if (event) Object.assign(event, { attempts: event.attempts + 1, last_error: error })
      return null
    },
    async outboxNoteError(eventUuid, error) {
      const event = eventOf(eventUuid)
      if (event) event.last_error = error
      return null
    },
    async outboxUseAccount() {
      return { previous: null, switched: false }
    },
    async outboxResetAttempts() {
      for (const event of outbox) if (event.completed_at === null) event.attempts = 0
      return null
    },
    async truncateAll(keepEventTypes = []) {
      for (const name of TABLES) tables[name].length = 0
      const kept = outbox.filter((e) => e.completed_at === null && keepEventTypes.includes(e.event_type))
      outbox.length = 0
      outbox.push(...kept)
      schedules.clear()
      return null
    },
    async outboxResetOne(eventUuid) {
      const event = eventOf(eventUuid)
      if (event && event.completed_at === null) event.attempts = 0
      return null
    },
    // The core's drain lease, without its expiry (no test here outlives it).
    async outboxLease(holder) {
      if (lease.holder !== null && lease.holder !== holder) return { granted: false }
      lease.holder = holder
      return { granted: true }
    },
    async outboxLeaseRelease(holder) {
      if (lease.holder === holder) lease.holder = null
      return null
    },
    async outboxEnqueueGeneric(eventType, payloadJson, localUuid = null) {
      const event_uuid = this.enqueue(eventType, payloadJson, localUuid)
      return { didadir_event_uuid: event_uuid }
    },
    async lotCloudIdByLocalUuid(localUuid) {
      return tables.lots.find((r) => r.local_uuid === localUuid)?.id ?? null
    },
    async scheduleCloudIdByLocalUuid(localUuid) {
      return schedules.get(localUuid) ?? null
    },
  }
}
