// The page's one roast session, wired to the live buffer, the local roast store, the outbox and
// the green lots.
import { isDesktopShell } from '../../native/index.js'
import { outboxEnqueueGeneric } from '../../native/inventory.js'
import { insertRoast } from '../../native/roasts.js'
import { newUuidV4, useDevice } from '../device/index.js'
import { drainOutboxSoon, useInventory } from '../inventory/index.js'
import { clearLiveSamples, liveSampleState, trimLiveSamplesBefore } from '../live/liveSamples.js'
import { createRoastSession } from './createRoastSession.js'

let session = null

function inventory() {
  return useInventory()
}

function live() {
  const { samples, latest } = liveSampleState()
  return { samples, latest, clear: clearLiveSamples, trimBefore: trimLiveSamplesBefore }
}

export function useRoastSession() {
  session ??= createRoastSession({
    live: live(),
    store: {
      isShell: isDesktopShell,
      instanceUuid: () => useDevice().ensureInstanceUuid(),
      insertRoast,
      enqueue: outboxEnqueueGeneric,
      drainSoon: drainOutboxSoon,
      lotLocalUuid: (cloudId) => inventory().lotLocalUuidByCloudId(cloudId),
      setLotStatus: (lot, status) => inventory().setLotStatusLocal(lot, status),
      depleteLot: (lot, grams) => inventory().depleteLotLocal(lot, grams),
    },
    newUuid: newUuidV4,
  })
  return session
}
