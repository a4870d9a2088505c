// Rate-of-rise settings of the roast chart: a preset (span and smoothing window), an optional span
// override, and the two switches for finished-roast curves. All live in the settings store.
import { computed } from 'vue'
import { useSettings } from '../modules/settings/index.js'

export const ROR_PRESETS = Object.freeze([
  Object.freeze({ id: 'responsive', spanSeconds: 8, smoothWindow: 5 }),
  Object.freeze({ id: 'balanced', spanSeconds: 15, smoothWindow: 7 }),
  Object.freeze({ id: 'smooth', spanSeconds: 30, smoothWindow: 11 }),
])
export const DEFAULT_ROR_PRESET = 'balanced'
export const SPAN_MIN = 3
export const SPAN_MAX = 30

export function presetById(id) {
  return ROR_PRESETS.find((p) => p.id === id) ?? ROR_PRESETS.find((p) => p.id === DEFAULT_ROR_PRESET)
}

/** A stored override in whole seconds, or null when none or unreadable. */
export function parseSpanOverride(stored) {
  if (stored === null || stored === undefined || String(stored).trim() === '') return null
  const value = Number(stored)
  return Number.isFinite(value) ? value : null
}

/** Nearest whole second, clamped to 3..30; null (no override) stays null. */
export function normaliseSpanOverride(value) {
  if (value === null || value === undefined) return null
  const n = Number(value)
  if (!Number.isFinite(n)) return null
  return Math.min(SPAN_MAX, Math.max(SPAN_MIN, Math.round(n)))
}

/** On unless stored as "false" (absent, empty or any other text reads as on). */
export function readSwitch(stored) {
  return stored !== 'false'
}

export function useRorSettings() {
  const settings = useSettings()
  const preset = computed(() => presetById(settings.get('ror.preset')).id)
  const spanOverride = computed(() => parseSpanOverride(settings.get('ror.spanOverride')))
  const presetDef = computed(() => presetById(preset.value))
  const deltaSpanSeconds = computed(() => spanOverride.value ?? presetDef.value.spanSeconds)
  const smoothWindow = computed(() => presetDef.value.smoothWindow)
  const spanIsCustom = computed(
    () => spanOverride.value !== null && spanOverride.value !== presetDef.value.spanSeconds,
  )
  const optimalPostRoast = computed(() => readSwitch(settings.get('ror.optimalPostRoast')))
  const smoothCurves = computed(() => readSwitch(settings.get('ror.smoothCurves')))

  return {
    presets: ROR_PRESETS,
    spanMin: SPAN_MIN,
    spanMax: SPAN_MAX,
    preset,
    spanOverride,
    deltaSpanSeconds,
    smoothWindow,
    spanIsCustom,
    optimalPostRoast,
    smoothCurves,
    // A preset choice always brings the span back to the preset's own.
    async setPreset(id) {
      await settings.set('ror.preset', presetById(id).id)
      await settings.set('ror.spanOverride', '')
    },
    setSpanOverride(value) {
      const normalised = normaliseSpanOverride(value)
      return settings.set('ror.spanOverride', normalised === null ? '' : String(normalised))
    },
    setOptimalPostRoast: (on) => settings.set('ror.optimalPostRoast', on ? 'true' : 'false'),
    setSmoothCurves: (on) => settings.set('ror.smoothCurves', on ? 'true' : 'false'),
  }
}
