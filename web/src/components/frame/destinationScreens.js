// The screen of each destination of the rail. A destination without a screen here shows its
// placeholder; each screen area adds its one line when its screen exists.
import { defineAsyncComponent } from 'vue'

export const DESTINATION_SCREENS = Object.freeze({
  live: defineAsyncComponent(() => import('../live/LiveRoastWaiting.vue')),
  schedule: defineAsyncComponent(() => import('../schedule/ScheduleView.vue')),
  profiles: defineAsyncComponent(() => import('../profiles/CoffeeProfilesView.vue')),
  cuppings: defineAsyncComponent(() => import('../cuppings/CuppingsView.vue')),
  roasts: defineAsyncComponent(() => import('../roasts/RoastsView.vue')),
  'green-beans': defineAsyncComponent(() => import('../greenBeans/GreenBeansView.vue')),
  'buy-green': defineAsyncComponent(() => import('../marketplace/BuyGreenView.vue')),
  inventory: defineAsyncComponent(() => import('../inventory/InventoryView.vue')),
})

export function screenForDestination(id) {
  return DESTINATION_SCREENS[id] ?? null
}
