// Makes the native USB-serial connection follow the best USB-serial device that discovery knows of,
// unless another feed owns the live buffer: the developer simulator (running or paused) or a
// hardware session (connecting or connected), which the core also gives the port when it starts.
// A profile that merely names the port, with no session running, leaves it to the feed. Shows
// nothing itself.
import { computed, reactive, watch } from 'vue'
import { connectionStartUsb, connectionStop, discoverySnapshot } from '../../native/connections.js'
import { isDesktopShell, listenEvent } from '../../native/index.js'
import { useHardware } from '../hardware/index.js'
import { useDevSimulator } from '../live/devSimulator.js'
import { candidatePortOf, hardwareSessionHoldsFeed } from './candidatePort.js'
import { forPage } from '../pageScope.js'

export const RECONCILE_DELAY_MS = 250

// Device id → DiscoveredDevice, in discovery order (ids are never integer-like, so keys keep it).
const devices = reactive({})
const candidatePort = computed(() => candidatePortOf(Object.values(devices)))
let requestedPort = null
let initialised = false
let pendingTimer = null

function otherFeedOwnsBuffer() {
  const simulator = useDevSimulator()
  return !simulator.isStopped.value || hardwareSessionHoldsFeed(useHardware().status.value?.state)
}

async function stopRequested() {
  requestedPort = null
  try {
    await connectionStop()
  } catch (error) {
    console.warn('[useTelemetrySource] connection_stop failed', error)
  }
}

async function reconcile() {
  if (!isDesktopShell()) return
  if (otherFeedOwnsBuffer()) {
    if (requestedPort !== null) await stopRequested()
    return
  }
  const port = candidatePort.value
  if (port !== null && port !== requestedPort) {
    // Set before the call, so a reconcile running meanwhile does not start the same port again.
    requestedPort = port
    try {
      await connectionStartUsb(port)
    } catch (error) {
      console.warn('[useTelemetrySource] connection_start_usb failed', error)
      requestedPort = null
    }
  } else if (port === null && requestedPort !== null) {
    await stopRequested()
  }
}

// Coalescing, not a trailing debounce: the first request of a burst fixes when it runs.
function scheduleReconcile() {
  if (pendingTimer !== null) return
  pendingTimer = setTimeout(() => {
    pendingTimer = null
    reconcile()
  }, RECONCILE_DELAY_MS)
}

function initialise() {
  if (initialised) return
  initialised = true
  if (!isDesktopShell()) return
  discoverySnapshot()
    .then((list) => {
      for (const device of Array.isArray(list) ? list : []) devices[device.id] = device
      scheduleReconcile()
    })
    .catch((error) => console.warn('[useTelemetrySource] discovery_snapshot failed', error))
  listenEvent('discovery:device-found', ({ payload }) => {
    devices[payload.id] = payload
    scheduleReconcile()
  }).catch(() => {})
  listenEvent('discovery:device-lost', ({ payload }) => {
    delete devices[payload?.id]
    scheduleReconcile()
  }).catch(() => {})
  // The live screen that first asked can be left; the feed choice keeps following for the page.
  forPage(() => {
    watch(() => useDevSimulator().state.value, scheduleReconcile)
    watch(() => hardwareSessionHoldsFeed(useHardware().status.value?.state), scheduleReconcile)
  })
}

export function useTelemetrySource() {
  initialise()
  return { candidatePort, reconcile }
}
