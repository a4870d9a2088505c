// The page's one inventory module: created at first use, shared by every screen. The first use
// loads the local lists and starts the sync engine, which follows the connection (syncTriggers.js).
// Everything the first use creates lives for the page, in an effect scope of its own.
import { computed } from 'vue'
import * as native from '../../native/inventory.js'
import { isDesktopShell } from '../../native/index.js'
import { useCloudApi } from '../cloud/index.js'
import { useConnection } from '../connection/index.js'
import { newUuidV4 } from '../device/index.js'
import { forPage } from '../pageScope.js'
import { useRealtime } from '../realtime/index.js'
import { createGreenLots } from './createGreenLots.js'
import { createInventory } from './createInventory.js'
import { createDrainLease } from './drainLease.js'
import { createSyncEngine } from './createSyncEngine.js'
import { startSyncTriggers } from './syncTriggers.js'
import { isDrainHeld, whenDrainReleased } from './drainHold.js'
import { enterConnectedAccount, whenSyncAccountSwitched } from '../sync/syncAccount.js'
import { noteExchangeAnswer } from '../sync/exchangeAnswers.js'

export { localPseudoId } from './pseudoId.js'
export { balanceGrams, gramsFromKg, kgFromGrams } from './weights.js'
export { localIsoDate } from './localDate.js'
export { cloudIdOfAnswer } from './cloudIds.js'
export { holdOutboxDrain } from './drainHold.js'

/** Realtime table announcements after which the catalogue is pulled again. */
export const CATALOGUE_TABLES = Object.freeze([
  'ext_quillmor_beans',
  'ext_quillmor_dry_inventory',
  'ext_quillmor_warehouse_locations',
  'ext_contacts',
])

let inventory = null
let engine = null
let greenLots = null

// A page that starts connected reads its token from the credential store a moment later; until it
// is there every request would fail for want of it, and the drain would count that as a failure.
let readyToSync = null

function start() {
  forPage(build)
}

function build() {
  const connection = useConnection()
  // A token the cloud no longer takes sends nothing more: the changes wait for a new string.
  readyToSync = computed(() => connection.isConnected.value && Boolean(connection.token.value) && !connection.tokenRejected.value)
  const request = (path, init) => useCloudApi().request(path, init)
  inventory = createInventory({ native, isShell: isDesktopShell, startDrain: () => void engine.drainOutbox() })
  engine = createSyncEngine({
    native,
    request,
    isShell: isDesktopShell,
    isConnected: readyToSync,
    refreshLocal: inventory.refreshLocal,
    refreshOutbox: inventory.refreshOutbox,
    isHeld: isDrainHeld,
    lease: createDrainLease({ native, holder: newUuidV4() }),
    useAccount: () => enterConnectedAccount(),
    onPullAnswer: (worked) => noteExchangeAnswer('catalogue', worked),
  })
  whenDrainReleased(() => void engine.drainOutbox())
  // The lists show the records of the account the tables hold now.
  whenSyncAccountSwitched(() => void inventory.refreshLocal())
  void inventory.refreshLocal()
  startSyncTriggers({ engine, isConnected: readyToSync, hasPending: () => inventory.lists.outbox.value.length > 0 })
  const realtime = useRealtime()
  for (const table of CATALOGUE_TABLES) realtime.onTableChanged(table, () => onCatalogueChanged(table))
  // Announcements missed while the channel was down are caught up with one pull.
  realtime.onReconnect(() => onCatalogueChanged())
}

export function useInventory() {
  if (!inventory) start()
  const { views } = inventory
  return {
    beans: views.beans,
    suppliers: views.suppliers,
    locations: views.locations,
    lots: views.lots,
    outbox: views.outbox,
    localReadFailed: views.readFailed,
    isLoading: engine.isLoading,
    lastSyncAt: engine.lastSyncAt,
    syncError: engine.syncError,
    claimConflict: engine.claimConflict,
    clearClaimConflict: engine.clearClaimConflict,
    waitReasons: engine.waitReasons,
    retryEvent: engine.retryEvent,
    refreshLocal: inventory.refreshLocal,
    refresh,
    drainOutbox: engine.drainOutbox,
    receive: inventory.receive,
    createSupplier: inventory.createSupplier,
    createBean: inventory.createBean,
    updateBean: inventory.updateBean,
    lotUpdate: inventory.lotUpdate,
    lotWriteoff: inventory.lotWriteoff,
    lotDelete: inventory.lotDelete,
    depleteLotLocal: inventory.depleteLotLocal,
    setLotStatusLocal: inventory.setLotStatusLocal,
    lotLocalUuidByCloudId: inventory.lotLocalUuidByCloudId,
  }
}

async function refresh() {
  await engine.pullCatalogue()
  await inventory.refreshLocal()
}

/** Starts a drain pass now, for a module that has just queued an event of its own. */
export function drainOutboxSoon() {
  useInventory()
  void engine.drainOutbox()
}

/** Resets every attempt counter and drains (the pending-sync details' Retry all). */
export async function retryAllOutbox() {
  useInventory()
  await engine.retryAllOutbox()
}

/** For the realtime client: a catalogue table changed, or the channel came back. */
export function onCatalogueChanged(table = null) {
  if (table !== null && !CATALOGUE_TABLES.includes(table)) return
  useInventory()
  if (!readyToSync.value) return
  void engine.pullCatalogue()
  // The planner's cloud list follows the lots, beans and locations (suppliers do not enter it).
  if (greenLots && table !== 'ext_contacts') void greenLots.refresh()
}

/** The bean-create dialog's narrow view. */
export function useBeans() {
  const all = useInventory()
  return { beans: all.beans, isLoading: all.isLoading, refresh: all.refresh, create: all.createBean, update: all.updateBean }
}

/** Plannable lots; `reloadLocal` reloads the local lists. */
export function useGreenLots() {
  const all = useInventory()
  greenLots ??= forPage(() =>
    createGreenLots({
      inventory: all,
      request: (path, init) => useCloudApi().request(path, init),
      isConnected: readyToSync,
    }),
  )
  return { ...greenLots, reloadLocal: all.refreshLocal }
}
