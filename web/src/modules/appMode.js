// The two page-wide switches of the frame: whether the connect screen ("auth") or the working
// frame ("app") is wanted, and whether a roast is running on the live screen. Neither is stored:
// every launch starts on "auth" and "idle" and the root decides from the connection mode.
import { readonly, ref } from 'vue'

export const APP_MODES = ['auth', 'app']
export const LIVE_STATES = ['idle', 'active']

const appMode = ref('auth')
const liveState = ref('idle')

function setAppMode(next) {
  if (APP_MODES.includes(next)) appMode.value = next
}

function setLiveState(next) {
  if (LIVE_STATES.includes(next)) liveState.value = next
}

function cycleAppMode() {
  appMode.value = appMode.value === 'auth' ? 'app' : 'auth'
}

function cycleLiveState() {
  liveState.value = liveState.value === 'idle' ? 'active' : 'idle'
}

export function useAppMode() {
  return {
    appMode: readonly(appMode),
    liveState: readonly(liveState),
    setAppMode,
    setLiveState,
    cycleAppMode,
    cycleLiveState,
  }
}
