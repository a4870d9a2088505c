import { describe, expect, it, vi } from 'vitest'
import { createSettingsStore } from '../../src/modules/settings/createSettingsStore.js'
import { memoryStorage } from '../support/memoryStorage.js'

// A native door whose settings_all answer the test releases when it wants.
function fakeBridge({ inShell = true, table = {}, failAll = false, failSet = false } = {}) {
  const calls = []
  let releaseAll
  const bridge = {
    calls,
    table,
    isDesktopShell: () => inShell,
    invoke: vi.fn((cmd, args) => {
      calls.push([cmd, args])
      if (cmd === 'settings_all') {
        // The core reads the table when the call arrives; the answer travels back later.
        const snapshot = { ...table }
        return new Promise((resolve, reject) => {
          releaseAll = () => (failAll ? reject('querying settings') : resolve(snapshot))
        })
      }
      if (cmd === 'settings_set') {
        if (failSet) return Promise.reject('writing setting')
        table[args.key] = args.value
        return Promise.resolve(null)
      }
      return Promise.reject(`unknown ${cmd}`)
    }),
    releaseAll: () => releaseAll(),
    settingsSet: (key, value) => bridge.invoke('settings_set', { key, value }),
    settingsAll: () => bridge.invoke('settings_all', {}),
  }
  return bridge
}

const quietLogger = () => ({ warn: vi.fn(), error: vi.fn() })

async function loaded(store, bridge) {
  const running = store.loadAll()
  if (bridge.isDesktopShell()) bridge.releaseAll()
  await running
}

describe('settings store', () => {
  it('starts from the local-storage mirror and is not ready', () => {
    const storage = memoryStorage({ 'didadir.units.weight': 'imperial', other: 'x' })
    const store = createSettingsStore({ native: fakeBridge(), storage, logger: quietLogger() })
    expect(store.get('units.weight')).toBe('imperial')
    expect(store.cache.value).toEqual({ 'units.weight': 'imperial' })
    expect(store.isReady.value).toBe(false)
  })

  it('a key the native table held and no longer holds is unset at the next load, mirror included', async () => {
    // As after a restore of a database from before the weight unit was changed.
    const storage = memoryStorage({ 'didadir.print.labelPreset': 'a4' })
    const bridge = fakeBridge({ table: { 'theme.mode': 'dark', 'units.weight': 'imperial' } })
    const store = createSettingsStore({ native: bridge, storage, logger: quietLogger() })
    await loaded(store, bridge)
    expect(store.get('units.weight')).toBe('imperial')
    await store.set('units.temperature', 'fahrenheit')
    delete bridge.table['units.weight']
    delete bridge.table['units.temperature']
    await loaded(store, bridge)
    expect(store.get('units.weight')).toBeNull()
    expect(store.get('units.temperature')).toBeNull()
    expect(storage.map.has('didadir.units.temperature')).toBe(false)
    expect(storage.map.has('didadir.units.weight')).toBe(false)
    expect(store.get('theme.mode')).toBe('dark')
    // A key the native table never held stays where it is.
    expect(store.get('print.labelPreset')).toBe('a4')
  })

  it('the native answer replaces the cache and is mirrored', async () => {
    const storage = memoryStorage({ 'didadir.theme.mode': 'light' })
    const bridge = fakeBridge({ table: { 'theme.mode': 'dark', locale: 'de-DE' } })
    const store = createSettingsStore({ native: bridge, storage, logger: quietLogger() })
    await loaded(store, bridge)
    expect(store.get('theme.mode')).toBe('dark')
    expect(storage.map.get('didadir.locale')).toBe('de-DE')
    expect(store.isReady.value).toBe(true)
  })

  it('a key only in local storage still answers after the native load', async () => {
    const storage = memoryStorage({ 'didadir.print.labelPreset': 'a4' })
    const bridge = fakeBridge({ table: { locale: 'fr-FR' } })
    const store = createSettingsStore({ native: bridge, storage, logger: quietLogger() })
    await loaded(store, bridge)
    expect(store.cache.value['print.labelPreset']).toBeUndefined()
    expect(store.get('print.labelPreset')).toBe('a4')
  })

  it('an empty text is held, not none', async () => {
    const bridge = fakeBridge({ table: { 'ror.spanOverride': '' } })
    const store = createSettingsStore({ native: bridge, storage: memoryStorage({ 'didadir.ror.spanOverride': '12' }), logger: quietLogger() })
    await loaded(store, bridge)
    expect(store.get('ror.spanOverride')).toBe('')
    expect(store.get('never.set')).toBeNull()
  })

  it('set updates the cache at once, mirrors it and writes natively in call order', async () => {
    const storage = memoryStorage()
    const bridge = fakeBridge()
    const store = createSettingsStore({ native: bridge, storage, logger: quietLogger() })
    const first = store.set('lanes.gas', 'false')
    expect(store.get('lanes.gas')).toBe('false')
    const second = store.set('lanes.gas', 'true')
    await Promise.all([first, second])
    expect(bridge.calls).toEqual([
      ['settings_set', { key: 'lanes.gas', value: 'false' }],
      ['settings_set', { key: 'lanes.gas', value: 'true' }],
    ])
    expect(storage.map.get('didadir.lanes.gas')).toBe('true')
  })

  // Another page's write reaches this page's copy; what the table says of a key while this page
  // writes it is older than the page's own value and is not taken.
  it('takes a value stored elsewhere, except while writing that key itself', async () => {
    const storage = memoryStorage()
    const bridge = fakeBridge()
    const store = createSettingsStore({ native: bridge, storage, logger: quietLogger() })
    await loaded(store, bridge)
    store.takeStored('locale', 'de-DE')
    expect(store.get('locale')).toBe('de-DE')
    expect(storage.map.get('didadir.locale')).toBe('de-DE')

    let finish
    bridge.invoke.mockImplementationOnce(() => new Promise((resolve) => (finish = resolve)))
    const writing = store.set('locale', 'ja-JP')
    store.takeStored('locale', 'de-DE')
    expect(store.get('locale')).toBe('ja-JP')
    finish(null)
    await writing
    store.takeStored('locale', 'fi-FI')
    expect(store.get('locale')).toBe('fi-FI')

    for (const [key, value] of [['_local_num_seq', '7'], ['locale', null], [null, 'x']]) store.takeStored(key, value)
    expect(store.cache.value).toEqual({ locale: 'fi-FI' })
    // Taking is no write: the native table is asked for nothing.
    expect(bridge.invoke.mock.calls.filter(([cmd]) => cmd === 'settings_set')).toHaveLength(1)
  })

  it('a set made while the first load runs wins over the older native answer', async () => {
    const storage = memoryStorage()
    const bridge = fakeBridge({ table: { 'theme.mode': 'dark', locale: 'it-IT' } })
    const store = createSettingsStore({ native: bridge, storage, logger: quietLogger() })
    const loading = store.loadAll()
    await store.set('theme.mode', 'light')
    expect(bridge.table['theme.mode']).toBe('light')
    bridge.releaseAll()
    await loading
    expect(store.get('theme.mode')).toBe('light')
    expect(store.get('locale')).toBe('it-IT')
    expect(storage.map.get('didadir.theme.mode')).toBe('light')
  })

  it('a failed native load falls back to local storage and still becomes ready', async () => {
    const logger = quietLogger()
    const storage = memoryStorage({ 'didadir.locale': 'sk-SK' })
    const bridge = fakeBridge({ failAll: true })
    const store = createSettingsStore({ native: bridge, storage, logger })
    storage.map.set('didadir.late', 'yes')
    await loaded(store, bridge)
    expect(store.isReady.value).toBe(true)
    expect(store.get('locale')).toBe('sk-SK')
    expect(store.cache.value.late).toBe('yes')
    expect(logger.warn).toHaveBeenCalledWith('[useSettings] settings_all failed, falling back to localStorage', 'querying settings')
  })

  it('a failed native write is logged, swallowed and kept locally', async () => {
    const logger = quietLogger()
    const storage = memoryStorage()
    const store = createSettingsStore({ native: fakeBridge({ failSet: true }), storage, logger })
    await expect(store.set('weigh.scope', 'week')).resolves.toBeUndefined()
    expect(store.get('weigh.scope')).toBe('week')
    expect(storage.map.get('didadir.weigh.scope')).toBe('week')
    expect(logger.error).toHaveBeenCalledWith('[useSettings] settings_set failed:', 'writing setting')
  })

  it('outside the application no native call is made', async () => {
    const storage = memoryStorage({ 'didadir.units.temperature': 'fahrenheit' })
    const bridge = fakeBridge({ inShell: false })
    const store = createSettingsStore({ native: bridge, storage, logger: quietLogger() })
    await store.loadAll()
    await store.set('theme.mode', 'dark')
    expect(bridge.invoke).not.toHaveBeenCalled()
    expect(store.get('units.temperature')).toBe('fahrenheit')
    expect(store.get('theme.mode')).toBe('dark')
    expect(store.isReady.value).toBe(true)
  })

  it('whenReady runs early callbacks once after the load and later ones at once', async () => {
    const bridge = fakeBridge()
    const store = createSettingsStore({ native: bridge, storage: memoryStorage(), logger: quietLogger() })
    const early = vi.fn()
    const alsoEarly = vi.fn()
    store.whenReady(early)
    store.whenReady(alsoEarly)
    expect(early).not.toHaveBeenCalled()
    await loaded(store, bridge)
    await loaded(store, bridge)
    expect(early).toHaveBeenCalledTimes(1)
    expect(alsoEarly).toHaveBeenCalledTimes(1)
    const late = vi.fn()
    store.whenReady(late)
    expect(late).toHaveBeenCalledTimes(1)
  })

  it('a throwing callback does not stop the others', async () => {
    const bridge = fakeBridge()
    const logger = quietLogger()
    const store = createSettingsStore({ native: bridge, storage: memoryStorage(), logger })
    const after = vi.fn()
    store.whenReady(() => {
      throw new Error('boom')
    })
    store.whenReady(after)
    await loaded(store, bridge)
    expect(after).toHaveBeenCalledTimes(1)
  })

  it('keys of the native side are never taken into the cache', async () => {
    const bridge = fakeBridge({ table: { _schema_version: '5', locale: 'el-GR' } })
    const store = createSettingsStore({ native: bridge, storage: memoryStorage(), logger: quietLogger() })
    await loaded(store, bridge)
    expect(store.cache.value).toEqual({ locale: 'el-GR' })
  })

  it('an unreadable local storage answers none and breaks nothing', async () => {
    const storage = memoryStorage({ 'didadir.a': '1' })
    storage.broken = true
    const bridge = fakeBridge({ inShell: false })
    const store = createSettingsStore({ native: bridge, storage, logger: quietLogger() })
    expect(store.get('a')).toBeNull()
    await store.set('b', '2')
    await store.loadAll()
    expect(store.get('b')).toBe('2')
  })
})
