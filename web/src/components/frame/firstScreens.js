// The two screens a page can open on, each in a piece of the script of its own: the connect screen
// while no connection mode is chosen, else the frame with its destination. The start of the page
// fetches the one it will show before the root is mounted, so the root's first render holds that
// screen and its first frame shows it (modules/keptComponent.js).
import { keptComponent } from '../../modules/keptComponent.js'
import { DESTINATION_SCREENS } from './destinationScreens.js'

export const CONNECT_SCREEN = keptComponent(() => import('../connect/ConnectScreen.vue'))
export const APP_SHELL = keptComponent(() => import('./AppShell.vue'))

/**
 * Fetches the first screen's pieces: the connect screen when `showsConnect`, else the frame and
 * the screen of `destinationId`. Never rejects: a piece that fails here is asked for again by the
 * root, which shows its failure as it would without this head start.
 */
export function preloadFirstScreen({ showsConnect, destinationId }) {
  const loads = showsConnect ? [CONNECT_SCREEN.fetch()] : [APP_SHELL.fetch(), DESTINATION_SCREENS[destinationId]?.fetch()]
  return Promise.allSettled(loads.filter(Boolean))
}
