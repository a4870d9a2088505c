// One list of records that the cloud owns and the local store mirrors (coffee profiles, cuppings):
// the local list every screen shows, and the pull that brings the cloud's rows into the store. The
// pull runs when the connection comes up and whenever the cloud announces a change of the table.
import { effectScope, readonly, ref, watch } from 'vue'
import { failureMessage, isCloudRecord } from './cloudRowValues.js'
import { upsertEach } from './upsertEach.js'
import { coalescedPull } from './coalescedPull.js'

/**
 * tag: the console tag ("useCuppings"); table: the cloud table whose announcements pull.
 * path: the cloud path of the list; mapCloudRow(row, pulledAt): a cloud row as the store reads it.
 * store: { list(), upsert(rows) }, the native commands.
 * connection: { isConnected }; cloud: { request(path, init) }; onTableChanged(table, callback);
 * onReconnect(callback): the realtime channel came back (announcements may have been missed).
 * isDesktop(): whether the command bridge is there.
 * beforePull(): resolves once the store may take the connected account's rows (syncAccount.js).
 * onAnswer(worked): told how each pull ended: the cloud's rows landed (true), or not (false).
 */
export function createPulledRecords({ tag, table, path, mapCloudRow, store, connection, cloud, onTableChanged, onReconnect = null, isDesktop, beforePull = async () => {}, onAnswer = () => {}, now = Date.now, logger = console }) {
  const items = ref([])
  const isLoading = ref(false)
  const lastSyncAt = ref(null)
  const syncError = ref(null)
  let scope = null

  async function refreshLocal() {
    if (!isDesktop()) return
    items.value = await store.list()
  }

  const pull = coalescedPull(async () => {
    if (!isDesktop() || !connection.isConnected.value) return
    isLoading.value = true
    syncError.value = null
    try {
      await beforePull()
      const answer = await cloud.request(path, { method: 'GET' })
      // A cloud that could not be asked or refused: the store stays as it is and the screen says
      // why, as the sync engine records it (the code, ": " and the message).
      if (!answer.ok) {
        syncError.value = `${answer.error.code}: ${answer.error.message}`
        logger.warn(`[${tag}] pull failed:`, syncError.value)
        onAnswer(false)
        return
      }
      const list = answer.data?.data
      if (!Array.isArray(list)) {
        syncError.value = `invalid_response: ${path} answered without a data list`
        logger.warn(`[${tag}] pull failed:`, syncError.value)
        onAnswer(false)
        return
      }
      const pulledAt = now()
      const rows = list.filter(isCloudRecord).map((row) => mapCloudRow(row, pulledAt))
      await upsertEach(store.upsert, rows, (text) => logger.warn(`[${tag}] ${text}`))
      await refreshLocal()
      lastSyncAt.value = now()
      onAnswer(true)
    } catch (error) {
      // What failed here is this computer's store (or its account switch), not the cloud: the
      // screens say that in a sentence and the store's own text stays for the console.
      syncError.value = `local_store: ${failureMessage(error)}`
      logger.warn(`[${tag}] pull failed:`, syncError.value)
      onAnswer(false)
    } finally {
      isLoading.value = false
    }
  })

  async function refresh() {
    await pull()
    await refreshLocal()
  }

  // The first user starts the module; its watcher outlives the component that happened to be first.
  function start() {
    if (scope) return
    scope = effectScope(true)
    refreshLocal().catch((error) => logger.warn(`[${tag}] loading the local list failed:`, failureMessage(error)))
    scope.run(() => {
      watch(
        () => connection.isConnected.value,
        (connected) => {
          if (connected) void pull()
        },
        { immediate: true },
      )
    })
    onTableChanged(table, () => void pull())
    onReconnect?.(() => void pull())
  }

  return {
    items: readonly(items),
    isLoading: readonly(isLoading),
    lastSyncAt: readonly(lastSyncAt),
    syncError: readonly(syncError),
    start,
    pull,
    refresh,
    refreshLocal,
  }
}
