import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'

let hardware
let settings
beforeEach(async () => {
  vi.resetModules()
  hardware = await import('../../src/modules/hardware/index.js')
  settings = (await import('../../src/modules/settings/index.js')).useSettings()
})
afterEach(() => {
  removeFakeBridge()
  localStorage.clear()
})

// A credential store and a settings table behind the fake bridge.
function bridgeWithStores({ secretsFail = false } = {}) {
  const secrets = new Map()
  const table = {}
  const guard = () => {
    if (secretsFail) throw 'no credential store is running'
  }
  const bridge = installFakeBridge({
    'plugin:event|listen': () => 1,
    settings_set: ({ key, value }) => {
      table[key] = value
      return null
    },
    'plugin:secrets|get': ({ key }) => (guard(), secrets.get(key) ?? null),
    'plugin:secrets|set': ({ key, value }) => (guard(), secrets.set(key, value), null),
    'plugin:secrets|delete': ({ key }) => (guard(), secrets.delete(key), null),
  })
  return { bridge, secrets, table }
}

const httpProfile = (id, authToken) => ({ id, connector: 'http_polling', network: { url: 'http://x/', authToken } })

describe('profiles and their network tokens', () => {
  it('tokens go to the credential store, never into the settings, and come back on load', async () => {
    const { secrets, table } = bridgeWithStores()
    secrets.set('hardware.authToken:b', 'stale')
    await settings.set('hardware.profiles', JSON.stringify([httpProfile('b', '')]))
    const hw = hardware.useHardware()
    expect((await hw.loadProfiles())[0].network.authToken).toBe('stale')
    // b's token cleared since it was stored: its entry goes.
    const list = [httpProfile('a', 'tok-a'), httpProfile('b', ''), { id: 'c', connector: 'simulated' }]
    await hw.saveProfiles(list)

    expect(table['hardware.profiles']).not.toContain('tok-a')
    expect(localStorage.getItem('didadir.hardware.profiles')).not.toContain('tok-a')
    expect(JSON.parse(table['hardware.profiles']).map((p) => p.network?.authToken)).toEqual(['', '', undefined])
    expect([...secrets]).toEqual([['hardware.authToken:a', 'tok-a']])
    expect(list[0].network.authToken).toBe('tok-a') // the caller's list is not touched

    const loaded = await hw.loadProfiles()
    expect(loaded.map((p) => p.network?.authToken)).toEqual(['tok-a', '', undefined])
  })

  it('without a credential store the list is still saved, without its token, and the save reports why', async () => {
    const { table } = bridgeWithStores({ secretsFail: true })
    const hw = hardware.useHardware()
    const saving = hw.saveProfiles([httpProfile('a', 'tok-a')])
    await expect(saving).rejects.toThrow(/credential store.*no credential store/)
    await expect(saving).rejects.toBeInstanceOf(hardware.TokenNotKeptError)
    expect(JSON.parse(table['hardware.profiles'])).toEqual([httpProfile('a', '')])
  })

  it('profiles without a token never touch the credential store, so they work on a desktop without one', async () => {
    const { bridge, table } = bridgeWithStores({ secretsFail: true })
    const list = [{ id: 'default', connector: 'simulated' }, { id: 'user:1', connector: 'tcp_socket', network: { host: 'h', authToken: '' } }, httpProfile('user:2', '')]
    await settings.set('hardware.profiles', JSON.stringify(list))
    const hw = hardware.useHardware()
    const loaded = await hw.loadProfiles()
    await hw.saveProfiles(loaded)
    expect(JSON.parse(table['hardware.profiles'])).toEqual(list)
    // Only the HTTP profile, whose connector sends a token, was looked up; nothing was written or removed.
    expect(bridge.log.filter((line) => line.includes('plugin:secrets'))).toEqual(['invoke plugin:secrets|get'])
  })

  it('an older list that still carries its token in the text is read unchanged', async () => {
    bridgeWithStores()
    await settings.set('hardware.profiles', JSON.stringify([httpProfile('a', 'in-json')]))
    const loaded = await hardware.useHardware().loadProfiles()
    expect(loaded[0].network.authToken).toBe('in-json')
  })

  it('the active profile id: an empty text counts as none', async () => {
    const hw = hardware.useHardware()
    expect(hw.activeProfileId()).toBeNull()
    await hw.setActiveProfileId('user:1')
    expect(hw.activeProfileId()).toBe('user:1')
    await hw.setActiveProfileId('')
    expect(hw.activeProfileId()).toBeNull()
  })
})

describe('commands', () => {
  it('are mapped to the hardware commands with their arguments; status keeps the diagnostics', async () => {
    const calls = []
    const answer = (name, value) => (args) => (calls.push([name, args]), value)
    installFakeBridge({
      'plugin:event|listen': () => 1,
      hardware_presets: answer('presets', [{ id: 'preset:x' }]),
      hardware_discover: answer('discover', [{ id: 'd' }]),
      hardware_start: answer('start', null),
      hardware_stop: answer('stop', null),
      hardware_test: answer('test', { ok: true }),
      hardware_status: answer('status', { active: true, diagnostics: { sampleRateHz: 2 } }),
      hardware_register_scan: answer('scan', [{ address: 1 }]),
      hardware_export_diagnostics: answer('export', '/tmp/d.json'),
    })
    const hw = hardware.useHardware()
    // The page asks for the session's state once it listens to its events.
    await vi.waitFor(() => expect(calls.map(([name]) => name)).toEqual(['status']))
    calls.length = 0
    const profile = { id: 'p' }
    expect(await hw.presets()).toEqual([{ id: 'preset:x' }])
    expect(await hw.discover()).toEqual([{ id: 'd' }])
    await hw.start(profile)
    await hw.stop()
    expect(await hw.test(profile)).toEqual({ ok: true })
    await hw.refreshStatus()
    expect(hw.diagnostics.value).toEqual({ sampleRateHz: 2 })
    expect(await hw.registerScan(profile, 'input', 4, 8, 3)).toEqual([{ address: 1 }])
    expect(await hw.exportDiagnostics()).toBe('/tmp/d.json')
    expect(calls.map(([name]) => name)).toEqual(['presets', 'discover', 'start', 'stop', 'test', 'status', 'scan', 'export'])
    expect(calls.find(([name]) => name === 'start')[1]).toEqual({ profile }) // never a `primary` key
    expect(calls.find(([name]) => name === 'scan')[1]).toEqual({ profile, space: 'input', start: 4, count: 8, seconds: 3 })
  })

  it('a failing status is ignored; other failures reach the caller unchanged', async () => {
    installFakeBridge({
      hardware_status: () => Promise.reject('boom'),
      hardware_start: () => Promise.reject('profile: unknown connector'),
    })
    const hw = hardware.useHardware()
    await expect(hw.refreshStatus()).resolves.toBeUndefined()
    await expect(hw.start({ id: 'p' })).rejects.toBe('profile: unknown connector')
  })

  it('outside the application the fallbacks answer', async () => {
    const hw = hardware.useHardware()
    expect(await hw.presets()).toEqual([])
    expect(await hw.discover()).toEqual([])
    expect(await hw.registerScan({}, 'holding', 0, 1, 1)).toEqual([])
    expect(await hw.exportDiagnostics()).toBe('')
    expect(await hw.test({})).toEqual({ ok: false, error: 'not in app', errorCode: 'io', samples: [] })
    await expect(hw.start({})).resolves.toBeUndefined()
    await expect(hw.stop()).resolves.toBeUndefined()
  })
})
