// The two screens a page can open on, each in a piece of the script of its own: the connect screen
// while no connection mode is chosen, else the frame with its destination. The root renders them
// through these loaders, and the start of the page asks for the one it will show through the same
// loaders before the root is mounted, so that piece arrives while the rest of the start-up runs
// instead of after it.
import { DESTINATION_LOADERS } from './destinationScreens.js'

export const loadConnectScreen = () => import('../connect/ConnectScreen.vue')
export const loadAppShell = () => import('./AppShell.vue')

/**
 * Starts fetching the first screen's pieces: the connect screen when `showsConnect`, else the
 * frame and the screen of `destinationId`. Never rejects: a piece that fails here is asked for
 * again by the root, which shows its failure as it would without this head start.
 */
export function preloadFirstScreen({ showsConnect, destinationId }) {
  const loads = showsConnect ? [loadConnectScreen()] : [loadAppShell(), DESTINATION_LOADERS[destinationId]?.()]
  return Promise.allSettled(loads.filter(Boolean))
}
