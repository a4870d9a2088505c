// The latest payloads of the five hardware events, shared by the whole page, and how each event
// reaches them and the live buffer.
import { computed, shallowReadonly, shallowRef } from 'vue'
import { liveFrameQueue } from '../live/frameQueue.js'
import { pushLiveSample, setLiveConnection, startLiveFeed } from '../live/liveSamples.js'
import { sensorFigureState, showSensorFigures } from './sensorFigures.js'

export const IDLE_STATUS = Object.freeze({ state: 'idle', connector: '', message: null })

const tick = shallowRef(null)
const channels = shallowRef([])
const status = shallowRef(IDLE_STATUS)
const diagnostics = shallowRef(null)
const lastError = shallowRef(null)

// Status events seen so far: a status asked for before the latest event is older than it.
let statusEvents = 0

const liveReadout = computed(() => tick.value)
const isStreaming = computed(() => status.value?.state === 'connected' && tick.value !== null)

/** The live connection state that a session state shows as. */
export function liveConnectionStateOf(sessionState) {
  switch (sessionState) {
    case 'connected':
      return 'connected'
    case 'connecting':
    case 'reconnecting':
      return 'connecting'
    case 'error':
      return 'error'
    default:
      return 'disconnected'
  }
}

const orNaN = (value) => (value === null || value === undefined ? NaN : value)

/** The buffer sample of a live tick; the tick's drum and air temperatures and quality stay out. */
export function sampleOfTick(payload) {
  return {
    timestampMs: payload.timestampMs,
    elapsedSeconds: payload.elapsedSeconds,
    btC: orNaN(payload.btC),
    etC: orNaN(payload.etC),
    rorCPerMin: payload.rorCPerMin,
    gasPct: payload.gasPct ?? null,
    fanPct: payload.fanPct ?? null,
    drumRpm: payload.drumRpm ?? null,
    inletC: payload.inletC ?? null,
    stackC: payload.stackC ?? null,
    damperPct: null,
    state: 3,
  }
}

// The two streams (a tick and a channel batch per reading) are applied as they come, or once per
// animation frame when they come faster than frames (see frameQueue.js); the rare events apply at
// once, after whatever of the streams came before them.
const asTheyCome = (apply) => (payload) => liveFrameQueue.take(() => apply(payload))
const atOnce = (apply) => (payload) => {
  liveFrameQueue.flush()
  apply(payload)
}

// Event name → what its payload does, in the order the page subscribes.
export const HARDWARE_EVENT_HANDLERS = Object.freeze([
  [
    'roast:tick',
    asTheyCome((payload) => {
      tick.value = payload
      pushLiveSample(sampleOfTick(payload))
    }),
  ],
  [
    'hardware:samples',
    asTheyCome((payload) => {
      channels.value = Array.isArray(payload) ? payload : []
      showSensorFigures(channels.value)
    }),
  ],
  [
    'hardware:status',
    atOnce((payload) => {
      statusEvents += 1
      // "connecting" is a session's first state (a reconnection is "reconnecting"): a new session
      // counts its elapsed time from 0.
      if (payload?.state === 'connecting') startLiveFeed()
      // A session that has connected (again) is past the failure it last reported.
      if (payload?.state === 'connected') lastError.value = null
      applyStatus(payload)
    }),
  ],
  ['hardware:diagnostics', atOnce((payload) => (diagnostics.value = payload))],
  ['hardware:error', atOnce((payload) => (lastError.value = payload))],
])

// The states in which a session is still reading, so its last sample rate is still its rate.
const READING_STATES = new Set(['connected', 'reconnecting'])

function applyStatus(payload) {
  status.value = payload
  // The counters stay until the next session's arrive, but the state and the rate they carry are
  // the session's at their last report: a stopped session must not go on reading "connected", nor
  // sampling at the rate it had.
  const counters = diagnostics.value
  const state = payload?.state
  if (counters && typeof state === 'string') {
    const rate = READING_STATES.has(state) ? counters.sampleRateHz : 0
    if (counters.state !== state || (counters.sampleRateHz !== undefined && counters.sampleRateHz !== rate)) {
      diagnostics.value = { ...counters, state, ...(counters.sampleRateHz === undefined ? {} : { sampleRateHz: rate }) }
    }
  }
  setLiveConnection(liveConnectionStateOf(payload?.state), payload?.connector ?? null, payload?.message ?? null)
}

// The command lists a session under its connector's display name; the events, and so the screens,
// use the status name.
const STATUS_NAMES = Object.freeze({
  Simulated: 'simulated',
  UsbSerial: 'usb_serial',
  ModbusRtu: 'modbus_rtu',
  ModbusTcp: 'modbus_tcp',
  TcpSocket: 'tcp_socket',
  Udp: 'udp',
  HttpPolling: 'http_polling',
  WebSocket: 'websocket',
  Mqtt: 'mqtt',
  BleGatt: 'ble_gatt',
  PlcGateway: 'plc_gateway',
  GenericVendor: 'generic_vendor',
  Phidget: 'phidget',
})

/** The status name of a connector named by its display name (a name already a status name stays). */
export function statusNameOf(connector) {
  return Object.hasOwn(STATUS_NAMES, connector) ? STATUS_NAMES[connector] : connector
}

/** The session's state as the `hardware_status` command tells it: {state, connector, message}. */
export function statusOfReply(reply) {
  if (!reply?.connector) return IDLE_STATUS
  // A session whose thread has ended is listed until stopped, with the state its link last had;
  // one that ended on a failure keeps that failure as its last error.
  const last = reply.diagnostics?.state
  const lastError = reply.diagnostics?.lastError ?? null
  const state = reply.active ? last || 'connecting' : last === 'error' || lastError ? 'error' : 'disconnected'
  const message = state === 'error' ? lastError : null
  return { state, connector: statusNameOf(reply.connector), message }
}

/**
 * Asks the core for the session's state: a page opened (or reloaded) while a session runs hears
 * of it only when its state next changes. An event that comes while the answer is on its way is
 * newer than the answer and stands. A page without a session keeps what it shows.
 */
export async function adoptCurrentStatus(askStatus) {
  const seen = statusEvents
  const reply = await askStatus()
  if (statusEvents !== seen || !reply?.connector) return
  setDiagnostics(reply.diagnostics ?? null)
  applyStatus(statusOfReply(reply))
}

export function setDiagnostics(value) {
  diagnostics.value = value
}

// The screens cannot replace the payloads, and the payloads themselves are handed out as they came:
// a deep read-only view would wrap every channel of every batch in a proxy of its own as a screen
// reads it, twenty batches a second.
export function hardwareState() {
  return {
    tick: shallowReadonly(tick),
    channels: shallowReadonly(channels),
    status: shallowReadonly(status),
    diagnostics: shallowReadonly(diagnostics),
    lastError: shallowReadonly(lastError),
    liveReadout,
    isStreaming,
    ...sensorFigureState(),
  }
}
