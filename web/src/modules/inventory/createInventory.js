// The page's copy of the local inventory (beans, suppliers, warehouse locations, lots) and of the
// pending outbox, and every local inventory change: build the texts the core stores, call the
// command, reload the lists and start an outbox drain. Outside the application there is no core,
// so every operation returns at once.
import { computed, readonly, shallowReadonly, shallowRef } from 'vue'
import {
  beanCreateTexts,
  beanUpdateTexts,
  lotDeletePayload,
  receiveTexts,
  supplierTexts,
  writeoffPayload,
} from './payloads.js'

/** The row with its data text parsed; a text that does not parse gives an empty object. */
export function parseMirrorRow(row) {
  let data = {}
  try {
    const parsed = JSON.parse(row.data)
    if (parsed !== null && typeof parsed === 'object') data = parsed
  } catch {
    // An unreadable row still lists, with no fields.
  }
  return { ...row, data }
}

const LISTS = [
  ['beans', 'listBeans'],
  ['suppliers', 'listSuppliers'],
  ['locations', 'listWarehouseLocations'],
  ['lots', 'listLots'],
  ['outbox', 'outboxPending'],
]

/**
 * native: the functions of native/inventory.js
 * isShell: () => whether the core is there
 * startDrain: () => void, starts an outbox pass without waiting (the sync engine's)
 */
export function createInventory({ native, isShell, startDrain = () => {}, logger = console }) {
  const lists = {
    beans: shallowRef([]),
    suppliers: shallowRef([]),
    locations: shallowRef([]),
    lots: shallowRef([]),
    outbox: shallowRef([]),
  }

  // Whether the last reload failed: the lists then still hold what was read before, and the screens
  // must not take them for what the core holds now (an empty list is not "nothing waiting").
  const readFailed = shallowRef(false)

  async function loadList(fn) {
    try {
      const rows = await native[fn]()
      return Array.isArray(rows) ? rows : null
    } catch (error) {
      logger.warn(`[useInventory] ${fn} failed; the lists stay as last read`, error)
      return null
    }
  }

  // The five lists change together, so no screen sees a lot without its freshly listed bean; a
  // reload where any of them failed changes none of them.
  async function refreshLocal() {
    if (!isShell()) return
    const answers = await Promise.all(LISTS.map(([, fn]) => loadList(fn)))
    if (answers.some((rows) => rows === null)) {
      readFailed.value = true
      return
    }
    LISTS.forEach(([name], i) => {
      lists[name].value = name === 'outbox' ? answers[i] : answers[i].map(parseMirrorRow)
    })
    readFailed.value = false
  }

  // The waiting events alone, for the count of what waits after a module queued one of its own.
  async function refreshOutbox() {
    if (!isShell()) return
    const rows = await loadList('outboxPending')
    // A failed read is no empty outbox: the count stays as last read, and is known to be stale.
    if (rows === null) readFailed.value = true
    else lists.outbox.value = rows
  }

  async function afterChange({ drain = true } = {}) {
    await refreshLocal()
    if (drain) startDrain()
  }

  async function receive(input) {
    if (!isShell()) return null
    const texts = receiveTexts(input)
    const result = await native.receiveLocal(texts.data, texts.payload)
    await afterChange()
    return result
  }

  async function createSupplier(input) {
    if (!isShell()) return null
    const texts = supplierTexts(input)
    if (!texts.name) return null
    const result = await native.createSupplierLocal(texts.data, texts.payload)
    await afterChange()
    return result
  }

  async function createBean(input) {
    if (!isShell()) return null
    const texts = beanCreateTexts(input)
    const result = await native.createBeanLocal(texts.data, texts.payload)
    await afterChange()
    return result
  }

  async function updateBean(beanLocalUuid, beanCloudId, input) {
    if (!isShell()) return null
    const texts = beanUpdateTexts(beanCloudId, input)
    const result = await native.updateBeanLocal(beanLocalUuid, texts.patch, texts.payload)
    await afterChange()
    return result
  }

  async function lotUpdate(lotLocalUuid, patch) {
    if (!isShell()) return
    const text = JSON.stringify(patch)
    await native.updateLotLocal(lotLocalUuid, text, text)
    await afterChange()
  }

  async function lotWriteoff(lotLocalUuid, grams, reason) {
    if (!isShell()) return
    await native.writeoffLotLocal(lotLocalUuid, grams, writeoffPayload(grams, reason))
    await afterChange()
  }

  async function lotDelete(lotLocalUuid) {
    if (!isShell()) return
    const lot = lists.lots.value.find((row) => row.local_uuid === lotLocalUuid)
    await native.deleteLotLocal(lotLocalUuid, lotDeletePayload(lot?.id))
    await afterChange()
  }

  async function depleteLotLocal(lotLocalUuid, grams) {
    if (!isShell() || !(grams > 0)) return
    await native.depleteLotLocal(lotLocalUuid, grams)
    await afterChange({ drain: false })
  }

  async function setLotStatusLocal(lotLocalUuid, status) {
    if (!isShell()) return
    await native.setLotStatusLocal(lotLocalUuid, status)
    await afterChange({ drain: false })
  }

  function lotLocalUuidByCloudId(cloudId) {
    if (cloudId === null || cloudId === undefined) return null
    return lists.lots.value.find((row) => row.id === cloudId)?.local_uuid ?? null
  }

  // The screens read the lists through views that refuse a new list, but hand out the rows
  // themselves: a deep read-only view would wrap each of ten thousand lots, and each lot's data, in a
  // proxy of its own the first time a screen walks the list, and keep them all in a weak map that
  // every full collection of the page's memory walks again, in the middle of whatever the user is
  // typing. The rows are only ever replaced whole by a reload, never changed in place.
  return {
    lists,
    views: {
      beans: shallowReadonly(lists.beans),
      // Archived suppliers and inactive locations stay in the mirror but are offered nowhere.
      suppliers: computed(() => lists.suppliers.value.filter((row) => !row.data.archived_at)),
      locations: computed(() => lists.locations.value.filter((row) => row.data.is_active !== false)),
      lots: shallowReadonly(lists.lots),
      outbox: shallowReadonly(lists.outbox),
      readFailed: readonly(readFailed),
    },
    refreshLocal,
    refreshOutbox,
    receive,
    createSupplier,
    createBean,
    updateBean,
    lotUpdate,
    lotWriteoff,
    lotDelete,
    depleteLotLocal,
    setLotStatusLocal,
    lotLocalUuidByCloudId,
  }
}
