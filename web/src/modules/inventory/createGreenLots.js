// The lots a roast can be planned from: the local ones when there are any, else the cloud's list of
// available greens (a fresh device that has not pulled yet still plans from the cloud).
import { computed, readonly, ref, shallowRef, watch } from 'vue'
import { coalescedPull } from '../cloud/coalescedPull.js'
import { buildLotOptions } from './lotOptions.js'

/**
 * inventory: the views of createInventory ({ beans, locations, lots })
 * request: the cloud client's request
 * isConnected: a ref, true while connected to the cloud
 */
export function createGreenLots({ inventory, request, isConnected, now = () => Date.now() }) {
  const cloudLots = shallowRef([])
  const isLoading = ref(false)
  const error = ref(null)
  const lastFetchedAt = ref(null)

  const localLots = computed(() =>
    buildLotOptions({ beans: inventory.beans.value, locations: inventory.locations.value, lots: inventory.lots.value }),
  )
  const lots = computed(() => (localLots.value.length > 0 ? localLots.value : cloudLots.value))

  // Announcements arriving while a read runs fold into one more read after it.
  const refresh = coalescedPull(readGreens)

  // The cloud's list belongs to the connection it was read on: leaving it (sign-out, a rejected
  // token, going offline) drops it, so no other account ever plans from it.
  watch(isConnected, (connected) => {
    if (!connected) cloudLots.value = []
  })

  async function readGreens() {
    if (!isConnected.value) {
      cloudLots.value = []
      error.value = null
      return
    }
    isLoading.value = true
    error.value = null
    const answer = await request('/api/bridge/greens', { method: 'GET' })
    isLoading.value = false
    if (!answer.ok) {
      error.value = answer.error.code
      return
    }
    const rows = Array.isArray(answer.data?.data) ? answer.data.data : []
    cloudLots.value = rows.map((row) => ({ ...row, local_uuid: null, mirror_local_uuid: row.mirror_local_uuid ?? null }))
    lastFetchedAt.value = now()
  }

  return { lots, isLoading: readonly(isLoading), error: readonly(error), lastFetchedAt: readonly(lastFetchedAt), refresh }
}
