// The parsed payload of one stored roast, read on demand; only the answer for the roast asked
// for last is kept, so a slow answer for a roast no longer shown never replaces the current one.
import { ref, shallowRef } from 'vue'
import { isDesktopShell } from '../../native/index.js'
import { getStoredRoast } from '../../native/roasts.js'
import { roastPayload } from './roastDetail.js'

/** tag: the log tag of the screen ("[RoastDetailDialog]"). */
export function useStoredRoastPayload(tag) {
  const payload = shallowRef(null)
  const loading = ref(false)
  let seq = 0

  async function load(localUuid) {
    const mine = ++seq
    payload.value = null
    loading.value = false
    if (!localUuid || !isDesktopShell()) return
    loading.value = true
    try {
      const detail = await getStoredRoast(localUuid)
      if (mine === seq) payload.value = roastPayload(detail)
    } catch (failure) {
      if (mine === seq) console.warn(`${tag} roasts_get failed`, failure)
    } finally {
      if (mine === seq) loading.value = false
    }
  }
  return { payload, loading, load }
}
