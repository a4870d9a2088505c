// Channel authorisation of the realtime protocol: a form-encoded socket_id and channel_name in,
// the signature the realtime server checks out. Only the extension's private channel is granted.
import { channelSignature } from '../realtimeAuth.js'

export const GRANTED_CHANNEL = 'private-extension.ext_quillmor'

export default (store, { realtimeSecret }) => [
  {
    method: 'POST',
    path: '/api/bridge/broadcasting/auth',
    handle: (req) => {
      if (!req.authorised) return { status: 401, body: { message: 'Unauthenticated.' } }
      const form = new URLSearchParams(req.body)
      const socketId = form.get('socket_id')
      const channel = form.get('channel_name')
      if (!socketId || channel !== GRANTED_CHANNEL) return { status: 403, body: { message: 'Forbidden.' } }
      return { body: { auth: channelSignature(socketId, channel, { secret: realtimeSecret }) } }
    },
  },
]
