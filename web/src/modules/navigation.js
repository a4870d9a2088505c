// The eight destinations of the navigation rail and the one active destination of the page. The
// ids equal the suffixes of the native menu's "nav_dest_" items, so menu and rail share them.
import { readonly, ref } from 'vue'
import { useSettings } from './settings/index.js'

export const NAV_SETTING_KEY = 'nav.destination'
export const DEFAULT_DESTINATION = 'live'

export const DESTINATIONS = Object.freeze(
  [
    { id: 'live', icon: 'mdi-record', labelKey: 'nav.liveRoast', titleKey: 'nav.liveRoast', subtitleKey: null },
    { id: 'schedule', icon: 'mdi-calendar-clock-outline', labelKey: 'nav.schedule', titleKey: 'schedule.title', subtitleKey: 'schedule.subtitle' },
    { id: 'roasts', icon: 'mdi-fire', labelKey: 'nav.roasts', titleKey: 'roasts.title', subtitleKey: 'roasts.subtitle' },
    { id: 'inventory', icon: 'mdi-warehouse', labelKey: 'nav.inventory', titleKey: 'inventory.title', subtitleKey: 'inventory.subtitle' },
    { id: 'green-beans', icon: 'mdi-sack-outline', labelKey: 'nav.greenBeans', titleKey: 'greenBeans.title', subtitleKey: 'greenBeans.subtitle' },
    { id: 'profiles', icon: 'mdi-chart-bell-curve', labelKey: 'nav.profiles', titleKey: 'profiles.title', subtitleKey: 'profiles.subtitle' },
    { id: 'cuppings', icon: 'mdi-coffee-outline', labelKey: 'nav.cuppings', titleKey: 'cuppings.title', subtitleKey: 'cuppings.subtitle' },
    { id: 'buy-green', icon: 'mdi-cart-outline', labelKey: 'nav.buyGreen', titleKey: 'buyGreen.title', subtitleKey: 'buyGreen.subtitle' },
  ].map(Object.freeze),
)

const byId = new Map(DESTINATIONS.map((destination) => [destination.id, destination]))

export function isDestination(id) {
  return typeof id === 'string' && byId.has(id)
}

export function destinationById(id) {
  return byId.get(id) ?? null
}

const active = ref(DEFAULT_DESTINATION)
let restored = false

export function useNavigation() {
  const settings = useSettings()
  // Read once per page: later changes of the stored value come from navigate itself.
  if (!restored) {
    restored = true
    const stored = settings.get(NAV_SETTING_KEY)
    if (isDestination(stored)) active.value = stored
  }

  function navigate(id) {
    if (!isDestination(id)) return Promise.resolve()
    active.value = id
    return settings.set(NAV_SETTING_KEY, id)
  }

  return { active: readonly(active), navigate }
}
