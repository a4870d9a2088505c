// The detectors' settings as stored texts and the values they stand for: the charge sensitivities
// and the stage thresholds with their defaults. Pure, so that the detectors and the Preferences
// block read the same table without the one loading the other.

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
