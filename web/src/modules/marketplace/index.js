// The marketplace's calls to the cloud. Nothing of it is stored locally.
import { onMounted, onUnmounted, ref } from 'vue'
import { isCloudRecord } from '../cloud/cloudRowValues.js'
import { useCloudApi } from '../cloud/index.js'
import { useConnection } from '../connection/index.js'
import { useRealtime } from '../realtime/index.js'
import { MARKET_TABLE } from './marketplaceListings.js'

export * from './marketplaceListings.js'

const post = (path, body) => useCloudApi().request(path, { method: 'POST', body: JSON.stringify(body) })
// A listing that is not even an object (null, a number) is no listing; the others are all shown.
const listingsOf = (result) =>
  result.ok ? { ok: true, listings: Array.isArray(result.data?.listings) ? result.data.listings.filter(isCloudRecord) : [] } : result

export const fetchListings = async () => listingsOf(await useCloudApi().request('/api/bridge/marketplace/listings'))
export const fetchMyListings = async () => listingsOf(await useCloudApi().request('/api/bridge/marketplace/my-listings'))
export const placeOrder = (body) => post('/api/bridge/marketplace/order', body)
export const listForSale = (body) => post('/api/bridge/marketplace/list', body)
export const withdrawListing = (id) => post(`/api/bridge/marketplace/withdraw/${encodeURIComponent(id)}`, {})

/** Loads on opening, and again while connected whenever the cloud's market table changes or the channel reconnects. */
export function useMarketReloads(load) {
  const connection = useConnection()
  const whileConnected = () => {
    if (connection.isConnected.value) load()
  }
  let unsubscribe = []
  onMounted(() => {
    const realtime = useRealtime()
    unsubscribe = [realtime.onTableChanged(MARKET_TABLE, whileConnected), realtime.onReconnect(whileConnected)]
    load()
  })
  onUnmounted(() => unsubscribe.splice(0).forEach((stop) => stop()))
}

/** The one request a marketplace form sends: whether it is on its way, the cloud's error code, and whether it went through. */
export function useMarketRequest() {
  const sending = ref(false)
  const error = ref('')
  const done = ref(false)
  const reset = () => {
    error.value = ''
    done.value = false
  }
  async function send(request) {
    sending.value = true
    error.value = ''
    const result = await request()
    sending.value = false
    if (result.ok) done.value = true
    else error.value = result.error.code
  }
  return { sending, error, done, reset, send }
}
