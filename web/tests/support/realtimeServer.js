// A small realtime server speaking the Pusher protocol (version 7) as the page's client expects:
// connection established with a socket id, subscription to private channels checked against the
// channel signature, ping/pong, and channel events. The page connects to port 8080 of a loopback
// cloud host, so tests that use it hold the CTest resource lock "realtime".
//
//   const server = await startRealtimeServer({ origin: program.origin })   // 127.0.0.1:8080
//   await server.waitForSubscriber('private-extension.ext_quillmor')
//   server.announce('users')                            // "extension.data.updated" {table: "users"}
//   server.sendRaw('42')                                // one frame exactly as given
//   server.dropAll()                                    // connections cut; clients reconnect
//   server.refuseAll()                                  // close code 4001: clients give up
//   await server.close()
//
// Tests without the lock also run pages connected to loopback clouds, and those pages reach for the
// same port. Given the origin of its own test's program (`origin`), a server refuses every other
// page at the handshake: connected, such a page would take this server's drops and restarts for its
// own channel coming back and fetch its screens again, and a test of its own counting fetches would
// count one too many. Each server also checks signatures under a secret of its own (server.secret,
// handed to the paired fake cloud as realtimeSecret), so a client without an origin (a unit test's)
// never subscribes to another test's channel either.
import { randomBytes } from 'node:crypto'
import { WebSocketServer } from 'ws'
import { REALTIME_TEST_APP_KEY, channelSignature } from './realtimeAuth.js'

export const REALTIME_TEST_PORT = 8080
const ACTIVITY_TIMEOUT_S = 120
// Close code in the protocol's "refused, do not reconnect" range.
const REFUSED_CLOSE_CODE = 4001

const frame = (event, data, channel) => JSON.stringify({ event, ...(channel ? { channel } : {}), data: typeof data === 'string' ? data : JSON.stringify(data) })

// The fixed port is shared by every test run on the machine (CTest's lock only orders the tests of
// one run), so a port still held by another run is waited for rather than failed on.
async function listenWhenFree({ port, host, waitMs, verifyClient }) {
  const deadline = Date.now() + waitMs
  for (;;) {
    const server = new WebSocketServer({ port, host, verifyClient })
    try {
      await new Promise((resolve, reject) => {
        server.once('listening', resolve)
        server.once('error', reject)
      })
      return server
    } catch (error) {
      server.close()
      if (error?.code !== 'EADDRINUSE' || Date.now() > deadline) throw error
      await new Promise((resolve) => setTimeout(resolve, 250))
    }
  }
}

export async function startRealtimeServer({
  port = REALTIME_TEST_PORT,
  host = '127.0.0.1',
  appKey = REALTIME_TEST_APP_KEY,
  secret = randomBytes(16).toString('hex'),
  origin = null,
  portWaitMs = 150_000,
} = {}) {
  const clients = new Set()
  const log = []
  let nextSocket = 1
  let refusing = false
  const waiters = new Set()

  const verifyClient = origin
    ? (info, answer) => {
        if (info.origin === origin) return answer(true)
        log.push({ type: 'foreign', origin: info.origin })
        answer(false, 403, 'Forbidden')
      }
    : undefined
  const server = await listenWhenFree({ port, host, waitMs: portWaitMs, verifyClient })

  function settleWaiters() {
    for (const waiter of [...waiters]) {
      if (waiter.check()) {
        waiters.delete(waiter)
        waiter.resolve()
      }
    }
  }

  function waitUntil(check, what, timeoutMs) {
    if (check()) return Promise.resolve()
    return new Promise((resolve, reject) => {
      const waiter = { check, resolve }
      waiters.add(waiter)
      setTimeout(() => {
        if (!waiters.delete(waiter)) return
        reject(new Error(`realtime server: timed out waiting for ${what}`))
      }, timeoutMs)
    })
  }

  server.on('connection', (socket, request) => {
    const url = new URL(request.url, 'ws://realtime')
    if (refusing || url.pathname !== `/app/${appKey}`) {
      log.push({ type: 'refused', path: url.pathname })
      socket.close(REFUSED_CLOSE_CODE, 'refused')
      return
    }
    const client = { socket, socketId: `${nextSocket++}.${Math.floor(Math.random() * 1e6)}`, channels: new Set() }
    clients.add(client)
    log.push({ type: 'connected', socketId: client.socketId })
    socket.send(frame('pusher:connection_established', { socket_id: client.socketId, activity_timeout: ACTIVITY_TIMEOUT_S }))
    settleWaiters()

    socket.on('message', (raw) => {
      let message
      try {
        message = JSON.parse(String(raw))
      } catch {
        return
      }
      const data = typeof message.data === 'string' ? safeParse(message.data) : message.data ?? {}
      if (message.event === 'pusher:ping') {
        socket.send(frame('pusher:pong', {}))
      } else if (message.event === 'pusher:subscribe') {
        const channel = data?.channel
        const granted = typeof channel === 'string' && (!channel.startsWith('private-') || data.auth === channelSignature(client.socketId, channel, { secret }))
        log.push({ type: 'subscribe', channel, granted })
        if (granted) {
          client.channels.add(channel)
          socket.send(frame('pusher_internal:subscription_succeeded', {}, channel))
          settleWaiters()
        } else {
          socket.send(frame('pusher:error', { code: 4009, message: 'Invalid signature' }))
        }
      } else if (message.event === 'pusher:unsubscribe') {
        client.channels.delete(data?.channel)
      }
    })
    socket.on('close', () => {
      clients.delete(client)
      log.push({ type: 'closed', socketId: client.socketId })
      settleWaiters()
    })
  })

  const subscribers = (channel) => [...clients].filter((client) => client.channels.has(channel))

  return {
    port: server.address().port,
    secret,
    log,
    subscribers: (channel) => subscribers(channel).length,
    /** Resolves once at least `count` clients are subscribed to the channel. */
    waitForSubscriber(channel, { count = 1, timeoutMs = 15000 } = {}) {
      return waitUntil(() => subscribers(channel).length >= count, `${count} subscriber(s) of ${channel}`, timeoutMs)
    },
    /** Resolves once nobody is subscribed to the channel. */
    waitForNoSubscribers(channel, { timeoutMs = 15000 } = {}) {
      return waitUntil(() => subscribers(channel).length === 0, `no subscriber of ${channel}`, timeoutMs)
    },
    /** Sends "extension.data.<kind>" with { table } to every subscriber of the channel. */
    announce(table, { kind = 'updated', channel = 'private-extension.ext_quillmor', extra = {} } = {}) {
      const payload = table === undefined ? { ...extra } : { table, ...extra }
      for (const client of subscribers(channel)) client.socket.send(frame(`extension.data.${kind}`, payload, channel))
    },
    /** Sends one frame exactly as given (any text) to every subscriber of the channel. */
    sendRaw(text, { channel = 'private-extension.ext_quillmor' } = {}) {
      for (const client of subscribers(channel)) client.socket.send(text)
    },
    /** Cuts every connection without a close handshake, like a network drop. */
    dropAll() {
      for (const client of [...clients]) client.socket.terminate()
    },
    /** Closes every connection with a refusal and refuses new ones while `on`. */
    refuseAll(on = true) {
      refusing = on
      if (on) for (const client of [...clients]) client.socket.close(REFUSED_CLOSE_CODE, 'refused')
    },
    close() {
      for (const client of [...clients]) client.socket.terminate()
      return new Promise((resolve) => server.close(() => resolve()))
    },
  }
}

function safeParse(text) {
  try {
    return JSON.parse(text)
  } catch {
    return {}
  }
}
