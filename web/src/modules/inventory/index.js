// The page's one inventory module: created at first use, shared by every screen. The first use
// loads the local lists.
import * as native from '../../native/inventory.js'
import { isDesktopShell } from '../../native/index.js'
import { useCloudApi } from '../cloud/index.js'
import { useConnection } from '../connection/index.js'
import { createGreenLots } from './createGreenLots.js'
import { createInventory } from './createInventory.js'

export { localPseudoId } from './pseudoId.js'
export { balanceGrams, gramsFromKg, kgFromGrams } from './weights.js'
export { localIsoDate } from './localDate.js'

let inventory = null
let greenLots = null

function start() {
  inventory = createInventory({ native, isShell: isDesktopShell })
  void inventory.refreshLocal()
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
    refreshLocal: inventory.refreshLocal,
    refresh: inventory.refreshLocal,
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

/** The bean-create dialog's narrow view. */
export function useBeans() {
  const all = useInventory()
  return { beans: all.beans, isLoading: all.isLoading, refresh: all.refresh, create: all.createBean, update: all.updateBean }
}

/** Plannable lots; `reloadLocal` reloads the local lists. */
export function useGreenLots() {
  const all = useInventory()
  greenLots ??= createGreenLots({
    inventory: all,
    request: (path, init) => useCloudApi().request(path, init),
    isConnected: useConnection().isConnected,
  })
  return { ...greenLots, reloadLocal: all.refreshLocal }
}
