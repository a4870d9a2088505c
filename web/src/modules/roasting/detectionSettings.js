// The stage-detection and charge auto-start settings as Preferences edits them. The live screens
// read the same keys; each number is kept as the text typed, an empty or unreadable text meaning
// the default.
import { computed } from 'vue'
import { useSettings } from '../settings/index.js'
import { useAutoDetect } from './useAutoDetect.js'

export const SENSITIVITIES = Object.freeze(['conservative', 'normal', 'aggressive'])

export const DETECTION_THRESHOLDS = Object.freeze([
  Object.freeze({ key: 'autodetect.dryEndC', labelKey: 'dryEnd', unit: 'temp', fallback: 150 }),
  Object.freeze({ key: 'autodetect.fcMinBtC', labelKey: 'fcMinBt', unit: 'temp', fallback: 195 }),
  Object.freeze({ key: 'autodetect.fcRorWindowSec', labelKey: 'fcRorWindow', unit: 's', fallback: 30 }),
  Object.freeze({ key: 'autodetect.fcRorDropC', labelKey: 'fcRorDrop', unit: 'ror', fallback: 1 }),
])

/** A stored threshold as a number; empty or unreadable → the default. */
export function readThreshold(stored, fallback) {
  if (stored === null || stored === undefined || String(stored).trim() === '') return fallback
  const value = Number(stored)
  return Number.isFinite(value) ? value : fallback
}

export function resolveSensitivity(stored) {
  return stored === 'conservative' || stored === 'aggressive' ? stored : 'normal'
}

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
