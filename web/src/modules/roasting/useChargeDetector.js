// The charge auto-start: while armed, every new live sample tests the whole buffer for a charge
// step. The latest detection and whether its banner was dismissed are shared by the page.
import { readonly, ref, shallowRef } from 'vue'
import { onLiveSample } from '../live/liveSamples.js'
import { useSettings } from '../settings/index.js'
import { chargeThreshold, detectCharge } from './chargeDetection.js'

const lastDetection = shallowRef(null)
const dismissed = ref(false)

export function useChargeBannerState() {
  return { detection: readonly(lastDetection), dismissed: readonly(dismissed) }
}

export function dismissChargeBanner() {
  dismissed.value = true
}

export function useChargeDetector() {
  const settings = useSettings()
  const armed = ref(false)
  const detected = ref(false)
  let callback = null
  let stopWatching = null

  function test(buffer) {
    const found = detectCharge(buffer, chargeThreshold(settings.get('charge.sensitivity')))
    if (!found) return
    detected.value = true
    disarm()
    lastDetection.value = found
    dismissed.value = false
    callback?.(found)
  }

  function arm() {
    if (armed.value || settings.get('charge.autoStartEnabled') === 'false') return
    armed.value = true
    detected.value = false
    stopWatching = onLiveSample(test)
  }

  function disarm() {
    armed.value = false
    stopWatching?.()
    stopWatching = null
  }

  return {
    armed: readonly(armed),
    detected: readonly(detected),
    arm,
    disarm,
    reset() {
      detected.value = false
      disarm()
    },
    onDetect(handler) {
      callback = handler
    },
  }
}
