// The one settings store of the page, created when the script loads so the local-storage mirror is
// there before anything asks.
import { isDesktopShell, listenEvent } from '../../native/index.js'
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

// The table is shared by every page on the program: a value stored by another page, or a table
// replaced by a restore or a reset, reaches this page's copy while it stays open.
if (isDesktopShell()) {
  listenEvent('settings:changed', ({ payload }) => {
    if (typeof payload?.key === 'string') store.takeStored(payload.key, payload.value)
    else void store.loadAll()
  }).catch((error) => console.warn('[useSettings] cannot hear settings stored elsewhere:', error))
}

export function useSettings() {
  return store
}
