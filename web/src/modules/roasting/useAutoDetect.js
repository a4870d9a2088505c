// Whether the roast view marks the stages itself, and the watcher that does it while the view is
// shown: after each new sample the first stage not yet recorded is tested, and recorded when seen.
import { computed, readonly, ref } from 'vue'
import { onLiveSample } from '../live/liveSamples.js'
import { useSettings } from '../settings/index.js'
import { nextStage, stageSeen, stageThresholds } from './stageDetection.js'

const SETTING = 'autoDetect.enabled'
const enabled = ref(true)
let started = false
let setHere = false

function applyStored(settings) {
  const stored = settings.get(SETTING)
  if (stored === 'false') enabled.value = false
  else if (stored === 'true') enabled.value = true
}

export function useAutoDetect() {
  const settings = useSettings()
  if (!started) {
    started = true
    applyStored(settings)
    settings.whenReady(() => {
      if (!setHere) applyStored(settings)
    })
  }
  return {
    enabled: readonly(enabled),
    setEnabled(value) {
      setHere = true
      enabled.value = Boolean(value)
      return settings.set(SETTING, value ? 'true' : 'false')
    },
  }
}

/**
 * Runs the stage tests for `session` while the caller's scope lives (call it in the roast view's
 * setup). Returns the stop function.
 */
export function watchStages(session) {
  const settings = useSettings()
  // The thresholds are read again when a setting changes, not at each of twenty samples a second:
  // a threshold never stored was looked up in local storage four times per sample.
  const thresholds = computed(() => stageThresholds((key) => settings.get(key)))
  return onLiveSample((list) => {
    if (!enabled.value) return
    const stage = nextStage(session.isDone)
    if (stage === null) return
    if (stageSeen(stage, list, thresholds.value)) session.recordEvent(stage)
  })
}
