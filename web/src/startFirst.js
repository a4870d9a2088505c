// The first of the start-up's modules to run (startApp.js imports it before anything else): the settings
// are asked of the native side, and the chosen locale's catalogue and the first screen's piece of
// script are asked for, now, so that all three travel while the rest of the script is evaluated
// and the root is set up, not one after the other once the root is mounted.
import { preloadFirstScreen } from './components/frame/firstScreens.js'
import { localeReady } from './i18n/index.js'
import { useConnection } from './modules/connection/index.js'
import { useNavigation } from './modules/navigation.js'
import { useSettings } from './modules/settings/index.js'

// The page does not wait for the native table: the local-storage mirror serves first.
useSettings()
  .loadAll()
  .catch((error) => console.error('[boot] settings hydration failed:', error))

// The connection state, read from that mirror, says which screen the root opens on. The root is
// mounted once that screen's piece is here (or failed), so its first frame shows the screen.
const firstScreenReady = preloadFirstScreen({ showsConnect: useConnection().isAuth.value, destinationId: useNavigation().active.value })

export { firstScreenReady, localeReady }
