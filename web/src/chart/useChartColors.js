// Chart colours: a stored colour counts only when it begins with "#"; anything else (an empty text
// included) selects the built-in colour.
import { computed } from 'vue'
import { useSettings } from '../modules/settings/index.js'

export const CHART_COLOR_DEFAULTS = Object.freeze({
  bt: '#ff7a45',
  et: '#5eead4',
  ror: '#b48cf2',
  target: '#8a8a8a',
  gas: '#ffd166',
  fan: '#5eead4',
  drum: '#a0a4af',
  charge: '#5fd97e',
  dryEnd: '#ffd166',
  firstCrack: '#ff7a45',
  drop: '#ff4d5e',
})

export const CHART_COLOR_GROUPS = Object.freeze({
  lines: Object.freeze(['bt', 'et', 'ror', 'target']),
  lanes: Object.freeze(['gas', 'fan', 'drum']),
  markers: Object.freeze(['charge', 'dryEnd', 'firstCrack', 'drop']),
})

export const CHART_COLOR_KEYS = Object.freeze(Object.keys(CHART_COLOR_DEFAULTS))

export function resolveColor(key, stored) {
  return typeof stored === 'string' && stored.startsWith('#') ? stored : CHART_COLOR_DEFAULTS[key]
}

export function useChartColors() {
  const settings = useSettings()
  const stored = (key) => settings.get(`colors.${key}`)
  const colors = Object.fromEntries(CHART_COLOR_KEYS.map((key) => [key, computed(() => resolveColor(key, stored(key)))]))
  return {
    ...colors,
    keys: CHART_COLOR_KEYS,
    setColor: (key, color) => settings.set(`colors.${key}`, color),
    resetColor: (key) => settings.set(`colors.${key}`, ''),
    isCustom: (key) => {
      const value = stored(key)
      return typeof value === 'string' && value.startsWith('#') && value !== CHART_COLOR_DEFAULTS[key]
    },
  }
}
