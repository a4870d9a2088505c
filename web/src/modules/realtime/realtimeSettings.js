// What the realtime client is given for a cloud host. The bearer token rides on the channel
// authorisation request, so plain ws/http is used only where traffic never leaves this machine:
// the loopback hosts, by the same rule as the REST client.
import { cloudBaseUrl, isLocalHost } from '../cloud/cloudUrl.js'

export const REALTIME_APP_KEY = 'plume-gantry-oxbow'
export const REALTIME_CHANNEL = 'private-extension.ext_quillmor'
export const REALTIME_EVENTS = Object.freeze(['extension.data.created', 'extension.data.updated', 'extension.data.deleted'])
export const LOCAL_SOCKET_PORT = 8080
export const SECURE_SOCKET_PORT = 443
export const AUTH_PATH = '/api/bridge/broadcasting/auth'

/** The host name without its port ("localhost:8000" → "localhost", "[::1]:8000" → "[::1]"). */
export function socketHostName(host) {
  const text = String(host ?? '')
  if (text.startsWith('[')) {
    const end = text.indexOf(']')
    return end >= 0 ? text.slice(0, end + 1) : text
  }
  const colon = text.indexOf(':')
  return colon >= 0 ? text.slice(0, colon) : text
}

/** The options of the Pusher-protocol client for a host and token. */
export function realtimeClientOptions(host, token) {
  const local = isLocalHost(host)
  const port = local ? LOCAL_SOCKET_PORT : SECURE_SOCKET_PORT
  return {
    // The client insists on a cluster name; with a host of our own it is never used.
    cluster: 'local',
    wsHost: socketHostName(host),
    wsPort: port,
    wssPort: port,
    forceTLS: !local,
    enabledTransports: local ? ['ws', 'wss'] : ['wss'],
    disableStats: true,
    channelAuthorization: {
      endpoint: cloudBaseUrl(host) + AUTH_PATH,
      transport: 'ajax',
      headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' },
    },
  }
}
