// The roast-event buttons: the fixed ones and the four optional ones the chart menu switches on.
import { computed } from 'vue'
import { useSettings } from '../modules/settings/index.js'

export const OPTIONAL_EVENT_KEYS = Object.freeze(['firstCrackEnd', 'secondCrackStart', 'secondCrackEnd', 'coolingEnd'])

/** The visible buttons in roast order, given which optional events are on. */
export function visibleEventList(isOn) {
  const list = ['charge', 'dryEnd', 'firstCrackStart']
  for (const key of ['firstCrackEnd', 'secondCrackStart', 'secondCrackEnd']) if (isOn(key)) list.push(key)
  list.push('drop')
  if (isOn('coolingEnd')) list.push('coolingEnd')
  return list
}

export function useOptionalEvents() {
  const settings = useSettings()
  const isOn = (key) => settings.get(`events.${key}`) === 'true'
  const flags = Object.fromEntries(OPTIONAL_EVENT_KEYS.map((key) => [key, computed(() => isOn(key))]))
  return {
    ...flags,
    optionalKeys: OPTIONAL_EVENT_KEYS,
    visibleEvents: computed(() => visibleEventList(isOn)),
    isOn,
    toggle: (key) => settings.set(`events.${key}`, isOn(key) ? 'false' : 'true'),
  }
}
