// Visibility of the gas, fan and drum lanes under the main plot; shown unless stored as "false".
import { computed } from 'vue'
import { useSettings } from '../modules/settings/index.js'

export const LANE_KEYS = Object.freeze(['gas', 'fan', 'drum'])

export function readLane(stored) {
  return stored !== 'false'
}

export function useChartLanes() {
  const settings = useSettings()
  const flags = Object.fromEntries(LANE_KEYS.map((key) => [key, computed(() => readLane(settings.get(`lanes.${key}`)))]))
  return {
    ...flags,
    visibleCount: computed(() => LANE_KEYS.filter((key) => flags[key].value).length),
    setLane: (key, on) => settings.set(`lanes.${key}`, on ? 'true' : 'false'),
  }
}
