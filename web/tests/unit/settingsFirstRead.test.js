import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'

// The settings table as the core holds it; each read answers a copy of what it holds then.
function coreWithTable(table) {
  return installFakeBridge({ settings_all: () => ({ ...table }), settings_set: () => null })
}

// A fresh page: the entry's module and the store's, evaluated anew.
async function pageModules() {
  vi.resetModules()
  const firstRead = await import('../../src/modules/settings/firstRead.js')
  return { firstRead, settingsStore: () => import('../../src/modules/settings/index.js') }
}

const reads = (bridge) => bridge.log.filter((line) => line === 'invoke settings_all').length

beforeEach(() => localStorage.clear())
afterEach(() => removeFakeBridge())

describe('the settings read the entry starts', () => {
  it.each([
    { change: 'none', heard: null, expected: 'dark', readsTotal: 1 },
    { change: 'one key', heard: { key: 'theme', value: 'light' }, expected: 'light', readsTotal: 2 },
    { change: 'the whole table', heard: {}, expected: 'light', readsTotal: 2 },
  ])('serves the store its first load, unless a change came before the store took it ($change)', async ({ heard, expected, readsTotal }) => {
    const table = { theme: 'dark' }
    const bridge = coreWithTable(table)
    const { firstRead, settingsStore } = await pageModules()
    firstRead.startFirstRead()
    // Subscribed before the read, so no change after the read goes unheard.
    expect(bridge.log).toEqual(['listen settings:changed', 'invoke settings_all'])
    if (heard) {
      table.theme = 'light'
      expect(bridge.emit('settings:changed', heard)).toBe(true)
    }
    const { useSettings } = await settingsStore()
    await useSettings().loadAll()
    expect(useSettings().get('theme')).toBe(expected)
    expect(reads(bridge)).toBe(readsTotal)
    // One subscription for the page, the entry's.
    expect(bridge.log.filter((line) => line.startsWith('listen'))).toEqual(['listen settings:changed'])
  })

  it('hands every later change to the store, and later loads read the table again', async () => {
    const table = { theme: 'dark' }
    const bridge = coreWithTable(table)
    const { firstRead, settingsStore } = await pageModules()
    firstRead.startFirstRead()
    const { useSettings } = await settingsStore()
    await useSettings().loadAll()
    expect(bridge.emit('settings:changed', { key: 'theme', value: 'light' })).toBe(true)
    expect(useSettings().get('theme')).toBe('light')
    table.units = 'imperial'
    await useSettings().loadAll()
    expect(useSettings().get('units')).toBe('imperial')
    expect(reads(bridge)).toBe(2)
  })

  it('a failed read is the store’s failure: it falls back to the mirror and still becomes ready', async () => {
    localStorage.setItem('didadir.theme', 'light')
    const bridge = installFakeBridge({ settings_all: () => Promise.reject('querying settings') })
    const { firstRead, settingsStore } = await pageModules()
    firstRead.startFirstRead()
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const { useSettings } = await settingsStore()
    await useSettings().loadAll()
    expect(useSettings().isReady.value).toBe(true)
    expect(useSettings().get('theme')).toBe('light')
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('settings_all failed'), 'querying settings')
    expect(reads(bridge)).toBe(1)
    warn.mockRestore()
  })

  it('without a read started ahead the store subscribes at once and reads when it loads', async () => {
    const bridge = coreWithTable({ theme: 'dark' })
    const { settingsStore } = await pageModules()
    const { useSettings } = await settingsStore()
    expect(bridge.log).toEqual(['listen settings:changed'])
    await useSettings().loadAll()
    expect(useSettings().get('theme')).toBe('dark')
    expect(bridge.log).toEqual(['listen settings:changed', 'invoke settings_all'])
  })
})
