// The live screens' accessor of the live buffer. The first call in the page subscribes to the
// USB-serial feed; the hardware feed comes in through useHardware and the simulator through
// useDevSimulator, all into the same buffer.
import { computed, toValue } from 'vue'
import { isDesktopShell, listenEvent } from '../../native/index.js'
import { liveFrameQueue } from './frameQueue.js'
import { fedMachineValues } from './fedMachine.js'
import { buildLiveCurve } from './liveCurve.js'
import { liveSampleState, pushLiveSample, setLiveConnection, startLiveFeed } from './liveSamples.js'

let usbFeedSubscribed = false

function subscribeUsbFeed() {
  if (usbFeedSubscribed || !isDesktopShell()) return
  usbFeedSubscribed = true
  // Independent subscriptions: one failing leaves the other in place.
  // Samples are applied as they come, or once per animation frame when they come faster than
  // frames (see frameQueue.js); a connection change comes after the samples sent before it.
  listenEvent('roast:sample', ({ payload }) => liveFrameQueue.take(() => pushLiveSample(payload))).catch((error) => {
    console.warn('[useLiveRoast] failed to subscribe to roast:sample', error)
  })
  listenEvent('roast:connection', ({ payload }) => {
    liveFrameQueue.flush()
    // Each connection of the driver counts its elapsed time from 0 again.
    if (payload?.kind === 'connected') startLiveFeed()
    setLiveConnection(payload?.kind, payload?.host ?? null, payload?.message ?? null)
  }).catch((error) => {
    console.warn('[useLiveRoast] failed to subscribe to roast:connection', error)
  })
}

/**
 * The buffer's state (see liveSampleState), `fed`: the machine settings the newest sample carries
 * (see fedMachine.js), and `curve`: the buffer as the chart's curve.
 * @param {{ sessionOffsetSeconds?: number | import('vue').Ref<number> | (() => number) }} [options]
 *   the feed time of the charge; the curve then runs from 60 s before it, at negative times.
 */
export function useLiveRoast(options = {}) {
  subscribeUsbFeed()
  const state = liveSampleState()
  const curve = computed(() => buildLiveCurve(state.samples.value, toValue(options?.sessionOffsetSeconds)))
  return { ...state, fed: fedMachineValues, curve }
}

export {
  LIVE_ROAST_SAMPLE_CEILING,
  LIVE_SAMPLE_CAPACITY,
  PRE_ROLL_SECONDS,
  clearLiveSamples,
  pushLiveSample,
  setLiveConnection,
  startLiveFeed,
  trimLiveSamplesBefore,
} from './liveSamples.js'
