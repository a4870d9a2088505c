// The realtime protocol's channel signature, shared by the fake cloud's authorisation route and
// the test realtime server: the application key, a colon, and the HMAC-SHA256 (hex) of
// "socket_id:channel_name" under the application secret.
import { createHmac } from 'node:crypto'

export const REALTIME_TEST_APP_KEY = 'plume-gantry-oxbow'
export const REALTIME_TEST_APP_SECRET = 'fake-realtime-secret'

export function channelSignature(socketId, channelName, { key = REALTIME_TEST_APP_KEY, secret = REALTIME_TEST_APP_SECRET } = {}) {
  const digest = createHmac('sha256', secret).update(`${socketId}:${channelName}`).digest('hex')
  return `${key}:${digest}`
}
