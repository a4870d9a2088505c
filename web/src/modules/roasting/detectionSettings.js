// The stage-detection and charge auto-start settings as Preferences edits them. The live screens
// read the same keys; each number is kept as the text typed, an empty or unreadable text meaning
// the default (detectionThresholds.js).
import { computed } from 'vue'
import { useSettings } from '../settings/index.js'
import { resolveSensitivity } from './detectionThresholds.js'
import { useAutoDetect } from './useAutoDetect.js'

export function useDetectionSettings() {
  const settings = useSettings()
  const stageDetection = useAutoDetect()
  const onUnlessFalse = (key) => computed(() => settings.get(key) !== 'false')
  return {
    // The same switch as the roast view's: an open roast view follows the change at once.
    autoDetect: computed(() => stageDetection.enabled.value),
    setAutoDetect: (on) => stageDetection.setEnabled(on),
    autoStart: onUnlessFalse('charge.autoStartEnabled'),
    setAutoStart: (on) => settings.set('charge.autoStartEnabled', on ? 'true' : 'false'),
    sensitivity: computed(() => resolveSensitivity(settings.get('charge.sensitivity'))),
    setSensitivity: (value) => settings.set('charge.sensitivity', resolveSensitivity(value)),
    /** The stored text of a threshold, as the field shows it. */
    thresholdText: (key) => settings.get(key) ?? '',
    setThreshold: (key, text) => settings.set(key, String(text ?? '').trim()),
  }
}
