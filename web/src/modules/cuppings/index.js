// The page's one list of cuppings: mirrored from the cloud, and entered here on the cupping form.
import { createLocalCupping, listCuppings, upsertCuppings } from '../../native/cuppings.js'
import { isDesktopShell } from '../../native/index.js'
import { useCloudApi } from '../cloud/index.js'
import { cloudPath } from '../cloud/cloudUrl.js'
import { createPulledRecords } from '../cloud/createPulledRecords.js'
import { useConnection } from '../connection/index.js'
import { useRealtime } from '../realtime/index.js'
import { enterConnectedAccount, whenSyncAccountSwitched } from '../sync/syncAccount.js'
import { noteExchangeAnswer } from '../sync/exchangeAnswers.js'
import { cuppingOutboxPayload, localCuppingInput, mapCloudCupping } from './cuppingRows.js'
import { drainOutboxSoon } from '../inventory/index.js'

export * from './cuppingRows.js'
export * from './cuppingScore.js'
export * from './flavourFamilies.js'

export const CUPPINGS_TABLE = 'ext_quillmor_cuppings'

let records = null

function cuppingRecords() {
  if (records) return records
  records = createPulledRecords({
    tag: 'useCuppings',
    table: CUPPINGS_TABLE,
    path: cloudPath('cuppings'),
    mapCloudRow: mapCloudCupping,
    store: { list: listCuppings, upsert: upsertCuppings },
    connection: useConnection(),
    cloud: useCloudApi(),
    onTableChanged: (table, callback) => useRealtime().onTableChanged(table, callback),
    onReconnect: (callback) => useRealtime().onReconnect(callback),
    isDesktop: isDesktopShell,
    beforePull: () => enterConnectedAccount(),
    onAnswer: (worked) => noteExchangeAnswer('cuppings', worked),
  })
  // The list shows the records of the account the tables hold now.
  whenSyncAccountSwitched(() => void records.refreshLocal().catch(() => {}))
  return records
}

/**
 * Records a cupping entered on this machine and queues it for the cloud. Answers the new local
 * uuid, or null outside the application window; a refusal of the store is thrown to the caller.
 */
export async function createCupping(cupping) {
  if (!isDesktopShell()) return null
  const created = await createLocalCupping(localCuppingInput(cupping), JSON.stringify(cuppingOutboxPayload(cupping)))
  await cuppingRecords().refreshLocal()
  drainOutboxSoon()
  return created.local_uuid
}

export function useCuppings() {
  const list = cuppingRecords()
  list.start()
  return {
    cuppings: list.items,
    isLoading: list.isLoading,
    lastSyncAt: list.lastSyncAt,
    syncError: list.syncError,
    refresh: list.refresh,
    refreshLocal: list.refreshLocal,
    create: createCupping,
    pullCuppings: list.pull,
  }
}
