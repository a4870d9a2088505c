// The realtime hint channel: while connected to the cloud, one Pusher-protocol client subscribed
// to the private channel where the cloud announces that one of its tables changed. Announcements
// only hint; every consumer also pulls on its own, so a failure here is a console warning.
import { effectScope, watch } from 'vue'
import { REALTIME_APP_KEY, REALTIME_CHANNEL, REALTIME_EVENTS, realtimeClientOptions } from './realtimeSettings.js'

export const SCHEDULES_TABLE = 'ext_quillmor_roast_schedules'

function runEach(callbacks, args, logger, failureText) {
  for (const callback of [...callbacks]) {
    try {
      callback(...args)
    } catch (error) {
      logger.warn(failureText, error)
    }
  }
}

function tableOf(data) {
  let value = data
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value)
    } catch {
      value = null
    }
  }
  const table = value && typeof value === 'object' ? value.table : undefined
  return typeof table === 'string' ? table : ''
}

// The client library reads the event name of every frame as a text: a frame that is JSON but no
// message (42, [], an object without an event name) would throw inside it. Such frames are left
// out before the library's own handlers see them.
function leaveOutNamelessFrames(clientConnection, logger) {
  const emit = clientConnection?.emit
  if (typeof emit !== 'function') return
  clientConnection.emit = function emitNamedFrames(name, data, ...rest) {
    if (name === 'message' && typeof data?.event !== 'string') {
      logger.warn('[realtime] frame without an event name left out')
      return this
    }
    return emit.call(this, name, data, ...rest)
  }
}

/**
 * connection: { isConnected, host, token, tokenRejected } (refs; tokenRejected may be absent)
 * Pusher: the Pusher-protocol client class (new Pusher(key, options)), or instead
 * loadPusher: an async function answering that class, called at the first connection (the page
 *   fetches the client's code only once it has a cloud to talk to)
 */
export function createRealtime({ connection, Pusher = null, loadPusher = null, logger = console }) {
  const scheduleCallbacks = new Set()
  const tableCallbacks = new Map()
  const reconnectCallbacks = new Set()
  let wasDisconnected = false
  let client = null
  // Bumped by every stop: a client class that arrives after its connection ended is not used.
  let generation = 0
  let ClientClass = Pusher

  function announce(data) {
    const table = tableOf(data)
    if (table === SCHEDULES_TABLE) runEach(scheduleCallbacks, [], logger, '[realtime] schedule handler threw')
    const forTable = tableCallbacks.get(table)
    if (forTable) runEach(forTable, [table], logger, '[realtime] table handler threw')
  }

  function onStateEvent(name, payload) {
    if (name === 'connected') {
      logger.info('[realtime] connected')
      if (wasDisconnected) {
        wasDisconnected = false
        runEach(reconnectCallbacks, [], logger, '[realtime] reconnect handler threw')
      }
    } else if (name === 'disconnected') {
      wasDisconnected = true
    } else if (name === 'error') {
      logger.warn('[realtime] connection error — polling will handle it', payload)
    }
  }

  function stop() {
    generation += 1
    const current = client
    client = null
    if (!current) return
    // Told to disconnect, the client reports "disconnected"; set here too, so the next client's
    // first "connected" counts as a reconnect even when this one never got as far as connecting.
    wasDisconnected = true
    try {
      current.disconnect()
    } catch (error) {
      logger.warn('[realtime] disconnect failed', error)
    }
  }

  function start(host, token) {
    stop()
    if (ClientClass) return open(ClientClass, host, token)
    const wanted = generation
    loadPusher().then(
      (loaded) => {
        ClientClass ??= loaded
        if (wanted === generation) open(ClientClass, host, token)
      },
      (error) => {
        if (wanted === generation) logger.warn('[realtime] client could not be loaded — polling will handle it', error)
      },
    )
  }

  function open(Client, host, token) {
    let created = null
    try {
      created = new Client(REALTIME_APP_KEY, realtimeClientOptions(host, token))
      client = created
      leaveOutNamelessFrames(created.connection, logger)
      // A replaced client's late notifications are not this connection's.
      for (const name of ['connected', 'disconnected', 'error']) {
        created.connection.bind(name, (payload) => {
          if (client === created) onStateEvent(name, payload)
        })
      }
      // A drop the client bridges by itself (connecting, unavailable, connected again) loses the
      // announcements made meanwhile just as a disconnect does: coming back counts as a reconnect.
      created.connection.bind('state_change', (change) => {
        if (client === created && change?.previous === 'connected' && change?.current !== 'connected') wasDisconnected = true
      })
      const channel = created.subscribe(REALTIME_CHANNEL)
      for (const event of REALTIME_EVENTS) channel.bind(event, announce)
    } catch (error) {
      logger.warn('[realtime] startup failed — falling back to polling', error)
      if (created) {
        client = created
        stop()
      }
    }
  }

  // The client follows the connection for the page's whole life, whichever component asked first.
  effectScope(true).run(() => {
    watch(
      // A token the cloud refused has ended the session: the channel goes with it.
      () => [connection.isConnected.value && !connection.tokenRejected?.value, connection.host.value, connection.token.value],
      ([connected, host, token]) => {
        if (connected && host && token) start(host, token)
        else stop()
      },
      { immediate: true },
    )
  })

  function addTo(set, callback) {
    set.add(callback)
    return () => set.delete(callback)
  }

  return {
    onScheduleChanged: (callback) => addTo(scheduleCallbacks, callback),
    onTableChanged(table, callback) {
      if (!tableCallbacks.has(table)) tableCallbacks.set(table, new Set())
      const set = tableCallbacks.get(table)
      set.add(callback)
      return () => set.delete(callback)
    },
    onReconnect: (callback) => addTo(reconnectCallbacks, callback),
    /** For tests and diagnostics: whether a client is running. */
    isRunning: () => client !== null,
  }
}
