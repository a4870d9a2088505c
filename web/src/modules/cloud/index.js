// The page's cloud client, bound to the live connection state and the platform's fetch.
import { useConnection } from '../connection/index.js'
import { createCloudApi } from './createCloudApi.js'

export { CLOUD_API_PREFIX, cloudBaseUrl, cloudPath, isLocalHost } from './cloudUrl.js'
export { DEFAULT_TIMEOUT_MS, createCloudApi } from './createCloudApi.js'

let api = null

export function useCloudApi() {
  api ??= createCloudApi({ connection: useConnection() })
  return api
}
