// The page's key/value store of preferences. Its lasting home is the native settings table; every
// value is also mirrored into local storage under "didadir." + key so the page has its settings the
// moment it loads (before the native answer) and keeps working in a plain browser.
import { readonly, shallowRef } from 'vue'

export const STORAGE_PREFIX = 'didadir.'

function readMirror(storage) {
  const found = {}
  try {
    if (!storage) return found
    for (let i = 0; i < storage.length; i++) {
      const name = storage.key(i)
      if (name && name.startsWith(STORAGE_PREFIX)) {
        const value = storage.getItem(name)
        if (value !== null) found[name.slice(STORAGE_PREFIX.length)] = value
      }
    }
  } catch {
    // An unreadable local storage adds nothing; the native table still answers.
  }
  return found
}

function writeMirror(storage, key, value) {
  try {
    storage?.setItem(STORAGE_PREFIX + key, value)
  } catch {
    // A full or blocked local storage only costs the fast start; the native table keeps the value.
  }
}

function removeMirror(storage, key) {
  try {
    storage?.removeItem(STORAGE_PREFIX + key)
  } catch {
    // A blocked local storage keeps the old value; the next start reads the native table anyway.
  }
}

/**
 * native: { isDesktopShell(): boolean, settingsSet(key, value): Promise, settingsAll(): Promise }
 * storage: a Web Storage (or null when the page has none)
 */
export function createSettingsStore({ native, storage, logger = console }) {
  const cache = shallowRef(readMirror(storage))
  const isReady = shallowRef(false)
  let readyCallbacks = []
  let loadRunning = false
  // Writes made while the first native load is in flight: the older native answer must not shadow
  // them, in the cache or in the mirror.
  let writtenDuringLoad = null
  // The keys the native table held at its last answer: one it no longer holds (a restored database
  // from before the key was set) leaves the mirror too, so the mirror cannot bring it back.
  let nativeKeys = new Set()

  function replaceCache(next) {
    cache.value = next
  }

  function get(key) {
    const current = cache.value
    if (Object.prototype.hasOwnProperty.call(current, key)) return current[key]
    try {
      const stored = storage?.getItem(STORAGE_PREFIX + key)
      return stored === undefined ? null : stored
    } catch {
      return null
    }
  }

  // Keys this page is writing now: what the table says of them meanwhile is older than the page's
  // own value (its own write heard back, or another page's earlier one).
  const writing = new Map()

  async function set(key, value) {
    const text = String(value)
    replaceCache({ ...cache.value, [key]: text })
    if (writtenDuringLoad) writtenDuringLoad[key] = text
    writeMirror(storage, key, text)
    if (!native.isDesktopShell()) return
    writing.set(key, (writing.get(key) ?? 0) + 1)
    try {
      await native.settingsSet(key, text)
      nativeKeys.add(key)
    } catch (error) {
      logger.error('[useSettings] settings_set failed:', error)
    } finally {
      const left = writing.get(key) - 1
      if (left > 0) writing.set(key, left)
      else writing.delete(key)
    }
  }

  /**
   * A value the settings table took from elsewhere (another page, this page's own write heard
   * back): the cache and the mirror take it, so what is computed from the store follows it.
   */
  function takeStored(key, value) {
    if (typeof key !== 'string' || key.startsWith('_') || typeof value !== 'string') return
    if (writing.has(key)) return
    nativeKeys.add(key)
    if (cache.value[key] === value) return
    replaceCache({ ...cache.value, [key]: value })
    writeMirror(storage, key, value)
  }

  function markReady() {
    if (isReady.value) return
    isReady.value = true
    const callbacks = readyCallbacks
    readyCallbacks = []
    for (const callback of callbacks) runCallback(callback)
  }

  function runCallback(callback) {
    try {
      callback()
    } catch (error) {
      logger.error('[useSettings] whenReady callback failed:', error)
    }
  }

  async function loadAll() {
    const first = !isReady.value && !loadRunning
    loadRunning = true
    if (first) writtenDuringLoad = {}
    try {
      if (native.isDesktopShell()) {
        try {
          const answer = await native.settingsAll()
          const loaded = {}
          for (const [key, value] of Object.entries(answer ?? {})) {
            if (key.startsWith('_')) continue
            loaded[key] = String(value)
          }
          const pending = writtenDuringLoad ?? {}
          for (const [key, value] of Object.entries(loaded)) {
            if (!Object.prototype.hasOwnProperty.call(pending, key)) writeMirror(storage, key, value)
          }
          for (const key of nativeKeys) {
            if (!Object.prototype.hasOwnProperty.call(loaded, key) && !Object.prototype.hasOwnProperty.call(pending, key)) removeMirror(storage, key)
          }
          nativeKeys = new Set(Object.keys(loaded))
          replaceCache({ ...loaded, ...pending })
        } catch (error) {
          logger.warn('[useSettings] settings_all failed, falling back to localStorage', error)
          replaceCache({ ...cache.value, ...readMirror(storage) })
        }
      } else {
        replaceCache({ ...cache.value, ...readMirror(storage) })
      }
    } finally {
      if (first) writtenDuringLoad = null
      loadRunning = false
      markReady()
    }
  }

  function whenReady(callback) {
    if (isReady.value) runCallback(callback)
    else readyCallbacks.push(callback)
  }

  return {
    get,
    set,
    takeStored,
    loadAll,
    whenReady,
    isReady: readonly(isReady),
    cache: readonly(cache),
  }
}
