// The inventory and outbox commands of the core: mirror tables of the cloud catalogue, local
// changes of suppliers, beans and lots, and the outbox that carries them to the cloud. Every
// function resolves with the command's JSON answer and rejects with its error text. Texts named
// ...Json or ...Payload are JSON texts the core stores as given.
import { invokeCommand } from './index.js'

// Mirror lists: rows { local_uuid, id, data (JSON text), sync_status, created_at, updated_at, deleted_at }.
export const listBeans = () => invokeCommand('inventory_beans_list')
export const listSuppliers = () => invokeCommand('inventory_suppliers_list')
export const listWarehouseLocations = () => invokeCommand('inventory_warehouse_locations_list')
export const listLots = () => invokeCommand('inventory_dry_inventory_list')

// Cloud rows { id, data (JSON text), created_at, updated_at, deleted_at } into the mirror tables.
// `pullStartedAt` (from pullStart, taken before the cloud was read) keeps the rows whose local
// change reached the cloud since then as they are; a row with a change still pending is always kept.
export const pullStart = () => invokeCommand('inventory_pull_start')
export const upsertBeans = (rows, pullStartedAt = null) => invokeCommand('inventory_upsert_beans', { rows, pullStartedAt })
export const upsertSuppliers = (rows, pullStartedAt = null) => invokeCommand('inventory_upsert_suppliers', { rows, pullStartedAt })
export const upsertWarehouseLocations = (rows, pullStartedAt = null) =>
  invokeCommand('inventory_upsert_warehouse_locations', { rows, pullStartedAt })
export const upsertLots = (rows, pullStartedAt = null) => invokeCommand('inventory_upsert_dry_inventory', { rows, pullStartedAt })

export const hasLocalData = () => invokeCommand('inventory_has_local_data')
// Pending events of `keepEventTypes` (records the wipe does not touch) stay queued, in the same transaction.
export const truncateAll = (keepEventTypes = []) => invokeCommand('inventory_truncate_all', { keepEventTypes })

// Local changes; each writes its row and one outbox event.
export const createSupplierLocal = (supplierData, outboxPayload) =>
  invokeCommand('inventory_suppliers_create_local', { supplierData, outboxPayload })
export const createBeanLocal = (beanData, outboxPayload) =>
  invokeCommand('inventory_beans_create_local', { beanData, outboxPayload })
export const updateBeanLocal = (beanLocalUuid, patchJson, outboxPayload) =>
  invokeCommand('inventory_beans_update_local', { beanLocalUuid, patchJson, outboxPayload })
export const receiveLocal = (lotData, outboxPayload) => invokeCommand('inventory_receive_local', { lotData, outboxPayload })
export const updateLotLocal = (lotLocalUuid, patchJson, outboxPayload) =>
  invokeCommand('inventory_lot_update_local', { lotLocalUuid, patchJson, outboxPayload })
export const writeoffLotLocal = (lotLocalUuid, weightGrams, outboxPayload) =>
  invokeCommand('inventory_lot_writeoff_local', { lotLocalUuid, weightGrams, outboxPayload })
export const deleteLotLocal = (lotLocalUuid, outboxPayload) =>
  invokeCommand('inventory_lot_delete_local', { lotLocalUuid, outboxPayload })
export const discardLotLocal = (lotLocalUuid) => invokeCommand('inventory_lot_discard_local', { lotLocalUuid })
// Neither of these two writes an outbox event.
export const depleteLotLocal = (lotLocalUuid, weightGrams) =>
  invokeCommand('inventory_lot_deplete_local', { lotLocalUuid, weightGrams })
export const setLotStatusLocal = (lotLocalUuid, status) =>
  invokeCommand('inventory_lot_set_status_local', { lotLocalUuid, status: status ?? null })

// The outbox: pending events oldest first, and their outcomes.
export const outboxPending = () => invokeCommand('inventory_outbox_pending')
export const outboxComplete = (eventUuid, cloudId, resultJson) =>
  invokeCommand('inventory_outbox_complete', { eventUuid, cloudId: cloudId ?? null, resultJson })
export const outboxFail = (eventUuid, error) => invokeCommand('inventory_outbox_fail', { eventUuid, error })
// A failure the cloud may get over by itself: the text is kept, the event's tries are not used up.
export const outboxNoteError = (eventUuid, error) =>
  invokeCommand('inventory_outbox_fail', { eventUuid, error, countsAsTry: false })
export const outboxResetAttempts = () => invokeCommand('inventory_outbox_reset_attempts')
export const outboxResetOne = (eventUuid) => invokeCommand('inventory_outbox_reset_one', { eventUuid })
export const outboxDiscardOne = (eventUuid) => invokeCommand('inventory_outbox_discard_one', { eventUuid })
// The core's one-drain-at-a-time lease: { granted } for `holder`, renewed by the holder while it drains.
export const outboxLease = (holder, ttlMs) => invokeCommand('inventory_outbox_lease', { holder, ttlMs })
export const outboxLeaseRelease = (holder) => invokeCommand('inventory_outbox_lease_release', { holder })
// Names the cloud account the page works for: { previous, switched, refused? }. The core swaps the
// record tables over to that account's own rows when they held another's (only with `take`), and
// first gives the account its events and rows kept under older keys that `aliases` name.
export const outboxUseAccount = (account, { aliases = [], take = true } = {}) =>
  invokeCommand('inventory_outbox_use_account', { account, aliases, take })
export const outboxEnqueueGeneric = (eventType, payloadJson, localUuid = null) =>
  invokeCommand('inventory_outbox_enqueue_generic', { eventType, payloadJson, localUuid })

/** The cloud id of a local schedule (by its local uuid), or null. */
export const scheduleCloudIdByLocalUuid = (localUuid) =>
  invokeCommand('schedules_find_cloud_id_by_local_uuid', { localUuid })

/** The cloud id of a lot by its local uuid, or null; soft-deleted lots are found too. */
export const lotCloudIdByLocalUuid = (lotLocalUuid) =>
  invokeCommand('inventory_lot_find_cloud_id_by_local_uuid', { lotLocalUuid })
