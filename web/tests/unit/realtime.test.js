// @vitest-environment node
// The realtime client's settings per host, and the routing of table announcements through the
// real Pusher-protocol client talking to the test realtime server, authorised by the fake cloud.
import Pusher from 'pusher-js'
import WebSocket from 'ws'
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import { createRealtime } from '../../src/modules/realtime/createRealtime.js'
import { realtimeClientOptions, socketHostName } from '../../src/modules/realtime/realtimeSettings.js'
import { startFakeCloud } from '../support/fakeCloud.js'
import { REALTIME_TEST_APP_KEY } from '../support/realtimeAuth.js'
import { startRealtimeServer } from '../support/realtimeServer.js'

// The machine may be loaded by parallel tests; a slow answer is not a failure.
const eventually = (check) => vi.waitFor(check, { timeout: 10000, interval: 20 })

const CHANNEL = 'private-extension.ext_quillmor'

describe('realtime client settings', () => {
  it.each([
    ['localhost:8000', 'localhost', 8080, false, 'http://localhost:8000/api/bridge/broadcasting/auth'],
    ['127.0.0.1', '127.0.0.1', 8080, false, 'http://127.0.0.1/api/bridge/broadcasting/auth'],
    ['127.0.0.1:9001', '127.0.0.1', 8080, false, 'http://127.0.0.1:9001/api/bridge/broadcasting/auth'],
    ['hill.quillmor.example', 'hill.quillmor.example', 443, true, 'https://hill.quillmor.example/api/bridge/broadcasting/auth'],
    // A .local or .test name is another machine: the token must not travel in the clear.
    ['roastery.local:8000', 'roastery.local', 443, true, 'https://roastery.local:8000/api/bridge/broadcasting/auth'],
    ['cloud.test', 'cloud.test', 443, true, 'https://cloud.test/api/bridge/broadcasting/auth'],
  ])('%s → socket %s:%i, encrypted %s, auth %s', (host, wsHost, port, encrypted, endpoint) => {
    const options = realtimeClientOptions(host, 'tok_1')
    expect(options).toMatchObject({ wsHost, wsPort: port, wssPort: port, forceTLS: encrypted })
    expect(options.enabledTransports).toEqual(encrypted ? ['wss'] : ['ws', 'wss'])
    expect(options.channelAuthorization).toMatchObject({
      endpoint,
      headers: { Authorization: 'Bearer tok_1', Accept: 'application/json' },
    })
  })

  it('drops the port from a bracketed address too', () => {
    expect(socketHostName('[::1]:8000')).toBe('[::1]')
  })
})

// A client class that stands in for the platform's: records what it is asked, lets a test play the
// server's side.
function scriptedPusher({ failSubscribe = false } = {}) {
  const made = []
  class Fake {
    constructor(key, options) {
      this.key = key
      this.options = options
      this.handlers = {}
      this.events = {}
      this.disconnect = vi.fn(() => this.emitState('disconnected'))
      this.connection = { bind: (name, handler) => ((this.handlers[name] ??= []).push(handler)) }
      made.push(this)
    }
    subscribe(channel) {
      if (failSubscribe) throw new Error('no subscribe')
      this.channel = channel
      return { bind: (event, handler) => (this.events[event] = handler) }
    }
    // As the platform's client does: every change of state is told as state_change, then by name.
    emitState(name, payload) {
      const change = { previous: this.state ?? 'initialized', current: name }
      this.state = name
      if (change.previous !== name) for (const handler of this.handlers.state_change ?? []) handler(change)
      for (const handler of this.handlers[name] ?? []) handler(payload)
    }
    announce(event, data) {
      this.events[event]?.(data)
    }
  }
  return { Fake, made }
}

function connectionState() {
  const mode = ref('offline')
  return {
    mode,
    host: ref('127.0.0.1:9000'),
    token: ref('tok'),
    isConnected: { get value() { return mode.value === 'connected' } },
  }
}

const quietLogger = () => ({ info: vi.fn(), warn: vi.fn(), error: vi.fn() })

describe('realtime routing and lifecycle', () => {
  it('routes each announcement to its table, schedules first, and survives throwing handlers', async () => {
    const { Fake, made } = scriptedPusher()
    const connection = connectionState()
    connection.mode.value = 'connected'
    const logger = quietLogger()
    const realtime = createRealtime({ connection, Pusher: Fake, logger })
    const calls = []
    realtime.onScheduleChanged(() => calls.push('schedule'))
    realtime.onTableChanged('ext_quillmor_roast_schedules', (table) => calls.push(`table:${table}`))
    realtime.onTableChanged('users', () => {
      throw new Error('boom')
    })
    const off = realtime.onTableChanged('users', (table) => calls.push(`table:${table}`))

    const client = made[0]
    expect(client.channel).toBe(CHANNEL)
    client.announce('extension.data.created', JSON.stringify({ table: 'ext_quillmor_roast_schedules' }))
    client.announce('extension.data.deleted', { table: 'users', id: 4 })
    client.announce('extension.data.updated', { table: 'ext_contacts' })
    client.announce('extension.data.updated', '{}')
    expect(calls).toEqual(['schedule', 'table:ext_quillmor_roast_schedules', 'table:users'])
    expect(logger.warn).toHaveBeenCalledWith('[realtime] table handler threw', expect.any(Error))

    off()
    client.announce('extension.data.updated', { table: 'users' })
    expect(calls).toHaveLength(3)
  })

  it('runs reconnect callbacks after a bridged drop and after a stop and a new start, never on the first connection', async () => {
    const { Fake, made } = scriptedPusher()
    const connection = connectionState()
    const realtime = createRealtime({ connection, Pusher: Fake, logger: quietLogger() })
    const reconnects = vi.fn()
    realtime.onReconnect(reconnects)
    expect(made).toHaveLength(0)

    connection.mode.value = 'connected'
    await nextTick()
    made[0].emitState('connected')
    expect(reconnects).not.toHaveBeenCalled()
    // The client bridging a drop passes through its own states, never "disconnected"; announcements
    // made meanwhile were missed, so coming back is a reconnect all the same, told once.
    made[0].emitState('connecting')
    made[0].emitState('unavailable')
    made[0].emitState('connecting')
    made[0].emitState('connected')
    expect(reconnects).toHaveBeenCalledOnce()
    reconnects.mockClear()

    connection.mode.value = 'offline'
    await nextTick()
    expect(made[0].disconnect).toHaveBeenCalledOnce()
    expect(realtime.isRunning()).toBe(false)

    connection.mode.value = 'connected'
    await nextTick()
    expect(made).toHaveLength(2)
    made[1].emitState('connected')
    made[1].emitState('connected')
    expect(reconnects).toHaveBeenCalledOnce()
  })

  it('stops while the cloud refuses the token, and starts again with a new one', async () => {
    const { Fake, made } = scriptedPusher()
    const connection = { ...connectionState(), tokenRejected: ref(false) }
    connection.mode.value = 'connected'
    const realtime = createRealtime({ connection, Pusher: Fake, logger: quietLogger() })
    expect(realtime.isRunning()).toBe(true)
    connection.tokenRejected.value = true
    await nextTick()
    expect(made[0].disconnect).toHaveBeenCalledOnce()
    expect(realtime.isRunning()).toBe(false)
    connection.token.value = 'tok-new'
    connection.tokenRejected.value = false
    await nextTick()
    expect(made).toHaveLength(2)
    expect(realtime.isRunning()).toBe(true)
  })

  it('keeps its client when the component that first used it goes away', async () => {
    const { Fake, made } = scriptedPusher()
    const connection = connectionState()
    const screen = effectScope()
    screen.run(() => createRealtime({ connection, Pusher: Fake, logger: quietLogger() }))
    screen.stop()
    connection.mode.value = 'connected'
    await nextTick()
    expect(made).toHaveLength(1)
  })

  it('falls back to polling when the client cannot subscribe', async () => {
    const { Fake, made } = scriptedPusher({ failSubscribe: true })
    const connection = connectionState()
    connection.mode.value = 'connected'
    const logger = quietLogger()
    const realtime = createRealtime({ connection, Pusher: Fake, logger })
    expect(logger.warn).toHaveBeenCalledWith('[realtime] startup failed — falling back to polling', expect.any(Error))
    expect(made[0].disconnect).toHaveBeenCalled()
    expect(realtime.isRunning()).toBe(false)
  })

  it('fetches the client class only at the first connection, once, and not for a connection that ended meanwhile', async () => {
    const { Fake, made } = scriptedPusher()
    const pending = []
    const loadPusher = vi.fn(() => new Promise((resolve) => pending.push(() => resolve(Fake))))
    const connection = connectionState()
    const realtime = createRealtime({ connection, loadPusher, logger: quietLogger() })
    expect(loadPusher).not.toHaveBeenCalled()

    // Connected, then gone before the code arrived: nothing is opened.
    connection.mode.value = 'connected'
    await nextTick()
    connection.mode.value = 'offline'
    await nextTick()
    expect(loadPusher).toHaveBeenCalledOnce()
    pending.shift()()
    // Lets the fetched class's promise callbacks run.
    await new Promise(setImmediate)
    expect(made).toHaveLength(0)

    // The next connection uses the class already fetched.
    connection.mode.value = 'connected'
    await nextTick()
    expect(made).toHaveLength(1)
    expect(made[0].channel).toBe(CHANNEL)
    expect(realtime.isRunning()).toBe(true)
    expect(loadPusher).toHaveBeenCalledOnce()
  })

  it('a client that cannot be fetched leaves polling in charge, with a warning', async () => {
    const logger = quietLogger()
    const connection = connectionState()
    connection.mode.value = 'connected'
    const realtime = createRealtime({ connection, loadPusher: () => Promise.reject(new Error('offline')), logger })
    await eventually(() =>
      expect(logger.warn).toHaveBeenCalledWith('[realtime] client could not be loaded — polling will handle it', expect.any(Error)),
    )
    expect(realtime.isRunning()).toBe(false)
  })
})

describe('realtime against a protocol server', () => {
  let server
  let cloud
  const TOKEN = 'qmr_live_realtime'
  beforeAll(async () => {
    server = await startRealtimeServer({ port: 0 })
    cloud = await startFakeCloud({ tokens: [TOKEN], realtimeSecret: server.secret })
  })
  afterAll(async () => {
    await server?.close()
    await cloud?.close()
  })
  const started = []
  afterEach(() => {
    for (const stop of started.splice(0)) stop()
  })

  // The real client, pointed at the server's own port (the page uses the fixed one).
  function realClientOn(port) {
    return class extends Pusher {
      constructor(key, options) {
        super(key, { ...options, wsPort: port, wssPort: port })
      }
    }
  }

  // A connected page's realtime client for a cloud host, and the "users" announcements it hears.
  function connectedRealtime(host) {
    const connection = connectionState()
    connection.host.value = host
    connection.token.value = TOKEN
    connection.mode.value = 'connected'
    const realtime = createRealtime({ connection, Pusher: realClientOn(server.port), logger: quietLogger() })
    started.push(() => (connection.mode.value = 'offline'))
    const seen = []
    realtime.onTableChanged('users', (table) => seen.push(table))
    return { realtime, seen }
  }

  it('subscribes with the cloud-signed authorisation and routes announcements; re-subscribes after a drop', async () => {
    const { realtime, seen } = connectedRealtime(cloud.host)
    const reconnects = vi.fn()
    realtime.onReconnect(reconnects)

    await server.waitForSubscriber(CHANNEL)
    const auth = cloud.calls('/api/bridge/broadcasting/auth')
    expect(auth).toHaveLength(1)
    expect(auth[0].headers.authorization).toBe(`Bearer ${TOKEN}`)
    server.announce('users')
    await eventually(() => expect(seen).toEqual(['users']))

    server.dropAll()
    await server.waitForNoSubscribers(CHANNEL)
    await server.waitForSubscriber(CHANNEL)
    server.announce('users', { kind: 'created' })
    await eventually(() => expect(seen).toEqual(['users', 'users']))
    // What was announced while the socket was down is caught up by the reconnect callbacks.
    await eventually(() => expect(reconnects).toHaveBeenCalledOnce())
  })

  it('leaves out frames that are JSON but no message, and keeps routing the announcements after them', async () => {
    // The client of the test before may still be leaving.
    await server.waitForNoSubscribers(CHANNEL)
    const { seen } = connectedRealtime(cloud.host)
    await server.waitForSubscriber(CHANNEL)
    for (const frame of ['42', '[]', 'null', '"text"', '{"event": 7}', '{"data": {"table": "users"}}', '[{"event": "extension.data.updated"}]']) {
      server.sendRaw(frame)
    }
    server.announce('users')
    await eventually(() => expect(seen).toEqual(['users']))
    expect(server.subscribers(CHANNEL)).toBe(1)
  })

  // Pages of other tests reach for the same fixed port. Connected, they would take this server's drops
  // for their own channel coming back and fetch their screens again, under another test's count.
  it("refuses at the handshake a page whose origin is not its own test's program", async () => {
    const own = await startRealtimeServer({ port: 0, origin: 'http://127.0.0.1:4101' })
    const handshake = (origin) =>
      new Promise((resolve) => {
        const socket = new WebSocket(`ws://127.0.0.1:${own.port}/app/${REALTIME_TEST_APP_KEY}?protocol=7`, { origin })
        socket.once('open', () => {
          socket.close()
          resolve('open')
        })
        socket.once('unexpected-response', (request, response) => {
          request.destroy()
          resolve(response.statusCode)
        })
        socket.once('error', (error) => resolve(error.message))
      })
    try {
      expect(await handshake('http://127.0.0.1:4102')).toBe(403)
      expect(await handshake('http://127.0.0.1:4101')).toBe('open')
      expect(own.log.filter((entry) => entry.type === 'connected')).toHaveLength(1)
    } finally {
      await own.close()
    }
  })

  // Pages of other tests reach for the same fixed port; signed by a cloud not paired with this server,
  // they must neither count as a subscriber nor hear its announcements.
  it('refuses a client whose authorisation another cloud signed', async () => {
    const foreignCloud = await startFakeCloud({ tokens: [TOKEN] })
    try {
      const { seen } = connectedRealtime(foreignCloud.host)
      await eventually(() => expect(server.log.filter((entry) => entry.type === 'subscribe' && !entry.granted)).toHaveLength(1))
      expect(foreignCloud.calls('/api/bridge/broadcasting/auth')).toHaveLength(1)
      expect(server.subscribers(CHANNEL)).toBe(0)
      server.announce('users')
      await new Promise((resolve) => setTimeout(resolve, 200))
      expect(seen).toEqual([])
    } finally {
      await foreignCloud.close()
    }
  })
})
