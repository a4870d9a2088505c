// The live screens' accessor of the live buffer. The first call in the page subscribes to the
// USB-serial feed; the hardware feed comes in through useHardware and the simulator through
// useDevSimulator, all into the same buffer.
import { computed, toValue } from 'vue'
import { isDesktopShell, listenEvent } from '../../native/index.js'
import { liveFrameQueue } from './frameQueue.js'
import { buildLiveCurve } from './liveCurve.js'
import { liveSampleState, pushLiveSample, setLiveConnection, startLiveFeed } from './liveSamples.js'

let usbFeedSubscribed = false

function subscribeUsbFeed() {
  if (usbFeedSubscribed || !isDesktopShell()) return
  usbFeedSubscribed = true
  // Independent subscriptions: one failing leaves the other in place.
  // Samples are applied once per animation frame (see frameQueue.js); a connection change comes
  // after the samples sent before it.
  listenEvent('roast:sample', ({ payload }) => liveFrameQueue.enqueue(() => pushLiveSample(payload))).catch((error) => {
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
 * @param {{ sessionOffsetSeconds?: number | import('vue').Ref<number> | (() => number) }} [options]
 *   the feed time of the charge; the curve then runs from 60 s before it, at negative times.
 */
export function useLiveRoast(options = {}) {
  subscribeUsbFeed()
  const state = liveSampleState()
  const { samples } = state
  const hasSamples = computed(() => samples.value.length > 0)
  const latest = computed(() => {
    const list = samples.value
    return list.length > 0 ? list[list.length - 1] : null
  })
  const curve = computed(() => buildLiveCurve(samples.value, toValue(options?.sessionOffsetSeconds)))
  return { ...state, hasSamples, latest, curve }
}

export {
  LIVE_ROAST_SAMPLE_CEILING,
  LIVE_SAMPLE_CAPACITY,
  PRE_ROLL_SECONDS,
  clearLiveSamples,
  pushLiveSample,
  setLiveConnection,
  trimLiveSamplesBefore,
} from './liveSamples.js'
