// The page's one connection state, created at first use (which restores it from the settings
// store and the credential store).
import * as secrets from '../../native/secrets.js'
import { createCloudApi } from '../cloud/createCloudApi.js'
import { useDevice } from '../device/index.js'
import { useSettings } from '../settings/index.js'
import { createConnection } from './createConnection.js'

export { CONNECTION_SCHEME, LIVE_TOKEN_PREFIX, connectionStringProblem, parseConnectionString } from './connectionString.js'
export { CONNECTION_SETTING_KEYS, connectFailureReason, createConnection } from './createConnection.js'

let connection = null

export function useConnection() {
  // The handshake passes its own host and token, so its client needs no connection state.
  connection ??= createConnection({
    settings: useSettings(),
    secrets,
    hello: createCloudApi().hello,
    ensureInstanceUuid: () => useDevice().ensureInstanceUuid(),
  })
  return connection
}
