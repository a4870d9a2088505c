// The page's one roast session, wired to the live buffer, the local roast store, the outbox, the
// green lots and the core, which keeps the roast while it runs.
import { isDesktopShell } from '../../native/index.js'
import { outboxEnqueueGeneric } from '../../native/inventory.js'
import { holdLiveRoast, insertRoast, releaseLiveRoast } from '../../native/roasts.js'
import { newUuidV4, useDevice } from '../device/index.js'
import { drainOutboxSoon, useInventory } from '../inventory/index.js'
import { clearLiveSamples, liveSampleState, trimLiveSamplesBefore } from '../live/liveSamples.js'
import { createRoastSession } from './createRoastSession.js'
import { PAGE_ID } from './pageId.js'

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
    keeper: isDesktopShell()
      ? { hold: (state) => holdLiveRoast(state, PAGE_ID), release: (uuid) => releaseLiveRoast(uuid, PAGE_ID) }
      : null,
    newUuid: newUuidV4,
  })
  return session
}
