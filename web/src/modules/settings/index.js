// The one settings store of the page, created when the script loads so the local-storage mirror is
// there before anything asks.
import { isDesktopShell } from '../../native/index.js'
import { settingsAll, settingsSet } from '../../native/settings.js'
import { createSettingsStore } from './createSettingsStore.js'
import { followSettingsTable } from './firstRead.js'

export { STORAGE_PREFIX, createSettingsStore } from './createSettingsStore.js'

function pageStorage() {
  try {
    return globalThis.localStorage ?? null
  } catch {
    return null
  }
}

// The table is shared by every page on the program: a value stored by another page, or a table
// replaced by a restore or a reset, reaches this page's copy while it stays open.
function takeChange({ payload }) {
  if (typeof payload?.key === 'string') store.takeStored(payload.key, payload.value)
  else void store.loadAll()
}

const table = isDesktopShell() ? followSettingsTable(takeChange) : null
table?.subscribed.catch((error) => console.warn('[useSettings] cannot hear settings stored elsewhere:', error))

const store = createSettingsStore({
  native: { isDesktopShell, settingsSet, settingsAll: () => (table ? table.readAll() : settingsAll()) },
  storage: pageStorage(),
})

export function useSettings() {
  return store
}
