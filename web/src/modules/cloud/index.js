// The page's cloud client, bound to the live connection state and the platform's fetch.
import { useConnection } from '../connection/index.js'
import { createCloudApi } from './createCloudApi.js'
import { useCloudSituationOf } from '../connection/cloudSituation.js'

export { CLOUD_API_PREFIX, cloudBaseUrl, cloudPath, isLocalHost } from './cloudUrl.js'
export { DEFAULT_TIMEOUT_MS, createCloudApi } from './createCloudApi.js'

let api = null

export function useCloudApi() {
  api ??= createCloudApi({ connection: useConnection() })
  return api
}

/** The user's situation towards the cloud, for texts that must fit it (cloudSituation.js). */
export function useCloudSituation() {
  return useCloudSituationOf(useConnection(), useCloudApi().lastExchangeOk)
}
