// The one settings store of the page, created when the script loads so the local-storage mirror is
// there before anything asks.
import { isDesktopShell } from '../../native/index.js'
import { settingsAll, settingsSet } from '../../native/settings.js'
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
  native: { isDesktopShell, settingsSet, settingsAll },
  storage: pageStorage(),
})

export function useSettings() {
  return store
}
