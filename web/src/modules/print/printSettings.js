// Label stock and what goes on a job card, kept in the settings store.
import { computed } from 'vue'
import { useSettings } from '../settings/index.js'

export const LABEL_PRESETS = Object.freeze({
  thermal_4x6: { width: 101.6, height: 152.4 },
  thermal_4x4: { width: 101.6, height: 101.6 },
  avery_2x4: { width: 50.8, height: 101.6 },
  dymo_30252: { width: 28.6, height: 88.9 },
  custom: { width: null, height: null },
})
export const DEFAULT_LABEL_PRESET = 'thermal_4x6'
export const PRINT_SETTING_KEYS = Object.freeze({
  preset: 'print.labelPreset',
  customWidth: 'print.customWidthMm',
  customHeight: 'print.customHeightMm',
  includeQr: 'print.includeQr',
  includePostRoastBox: 'print.includePostRoastBox',
})
const DEFAULT_CUSTOM = { width: 101.6, height: 152.4 }

/** A positive finite size in millimetres, or null. */
export function readMillimetres(text) {
  if (text === null || text === undefined || String(text).trim() === '') return null
  const n = Number(text)
  return Number.isFinite(n) && n > 0 ? n : null
}

export function readPreset(text) {
  return Object.hasOwn(LABEL_PRESETS, text ?? '') ? text : DEFAULT_LABEL_PRESET
}

/** Width and height of the label in millimetres for stored settings (a get function). */
export function labelDims(get) {
  const preset = readPreset(get(PRINT_SETTING_KEYS.preset))
  if (preset !== 'custom') return { width: LABEL_PRESETS[preset].width, height: LABEL_PRESETS[preset].height }
  return {
    width: readMillimetres(get(PRINT_SETTING_KEYS.customWidth)) ?? DEFAULT_CUSTOM.width,
    height: readMillimetres(get(PRINT_SETTING_KEYS.customHeight)) ?? DEFAULT_CUSTOM.height,
  }
}

/** Type scale of a card on a label this wide: a 4″ label is 1, kept between 0.55 and 1.4. */
export const labelScale = (widthMm) => Math.min(1.4, Math.max(0.55, widthMm / 101.6))

export function usePrintSettings() {
  const settings = useSettings()
  const get = (key) => settings.get(key)
  const setSize = (key, value) => {
    const mm = readMillimetres(value)
    return mm === null ? Promise.resolve() : settings.set(key, String(mm))
  }
  return {
    preset: computed(() => readPreset(get(PRINT_SETTING_KEYS.preset))),
    dims: computed(() => labelDims(get)),
    customWidthMm: computed(() => readMillimetres(get(PRINT_SETTING_KEYS.customWidth)) ?? DEFAULT_CUSTOM.width),
    customHeightMm: computed(() => readMillimetres(get(PRINT_SETTING_KEYS.customHeight)) ?? DEFAULT_CUSTOM.height),
    includeQr: computed(() => get(PRINT_SETTING_KEYS.includeQr) !== 'false'),
    includePostRoastBox: computed(() => get(PRINT_SETTING_KEYS.includePostRoastBox) !== 'false'),
    setPreset: (key) => settings.set(PRINT_SETTING_KEYS.preset, key),
    setCustomWidth: (mm) => setSize(PRINT_SETTING_KEYS.customWidth, mm),
    setCustomHeight: (mm) => setSize(PRINT_SETTING_KEYS.customHeight, mm),
    setIncludeQr: (on) => settings.set(PRINT_SETTING_KEYS.includeQr, on ? 'true' : 'false'),
    setIncludePostRoastBox: (on) => settings.set(PRINT_SETTING_KEYS.includePostRoastBox, on ? 'true' : 'false'),
  }
}
