// The screen of each destination of the rail. A destination without a screen here shows its
// placeholder; each screen area adds its one line when its screen exists.
import { keptComponent } from '../../modules/keptComponent.js'

// How each screen's piece of the script is fetched; the start of the page asks for the first
// screen's piece early through the same loader.
export const DESTINATION_LOADERS = Object.freeze({
  live: () => import('../live/LiveRoastWaiting.vue'),
  schedule: () => import('../schedule/ScheduleView.vue'),
  profiles: () => import('../profiles/CoffeeProfilesView.vue'),
  cuppings: () => import('../cuppings/CuppingsView.vue'),
  roasts: () => import('../roasts/RoastsView.vue'),
  'green-beans': () => import('../greenBeans/GreenBeansView.vue'),
  'buy-green': () => import('../marketplace/BuyGreenView.vue'),
  inventory: () => import('../inventory/InventoryView.vue'),
})

export const DESTINATION_SCREENS = Object.freeze(
  Object.fromEntries(Object.entries(DESTINATION_LOADERS).map(([id, load]) => [id, keptComponent(load)])),
)

export function screenForDestination(id) {
  return DESTINATION_SCREENS[id]?.component() ?? null
}
