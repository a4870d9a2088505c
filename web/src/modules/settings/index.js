// The one settings store of the page, created when the script loads so the local-storage mirror is
// there before anything asks.
import { invokeCommand, isDesktopShell } from '../../native/index.js'
import { createSettingsStore } from './createSettingsStore.js'

export { STORAGE_PREFIX, createSettingsStore } from './createSettingsStore.js'

function pageStorage() {
  try {
    return globalThis.localStorage ?? null
  } catch {
    return null
  }
}

const store = createSettingsStore({
  bridge: { isDesktopShell, invoke: invokeCommand },
  storage: pageStorage(),
})

export function useSettings() {
  return store
}
