import { afterEach, describe, expect, it, vi } from 'vitest'
import { useHardware } from '../../src/modules/hardware/index.js'
import { startLaunchProfile } from '../../src/modules/hardware/launchStart.js'
import { parseStoredProfiles, withNetworkToken } from '../../src/modules/hardware/storedProfiles.js'
import { useSettings } from '../../src/modules/settings/index.js'
import { installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'

afterEach(() => {
  removeFakeBridge()
  localStorage.clear()
})

describe('stored hardware profiles', () => {
  it.each([null, '', '   ', '{not json', '{"id":"a"}', '"text"'])('%j reads as an empty list', (text) => {
    expect(parseStoredProfiles(text)).toEqual([])
  })

  it('lower-cases channel roles and probe types and keeps the built-in profile on the simulator', () => {
    const stored = JSON.stringify([
      { id: 'default', connector: 'modbus_tcp', channels: [] },
      {
        id: 'kiln',
        connector: 'serial',
        channels: [
          { channel: 0, metric: 'BT', probeType: 'Type_K' },
          { channel: 1, metric: null, probeType: 'PT100' },
        ],
      },
    ])
    expect(parseStoredProfiles(stored)).toEqual([
      { id: 'default', connector: 'simulated', channels: [] },
      {
        id: 'kiln',
        connector: 'serial',
        channels: [
          { channel: 0, metric: 'bt', probeType: 'type_k' },
          { channel: 1, metric: null, probeType: 'pt100' },
        ],
      },
    ])
  })

  it.each([
    ['s3cret', { id: 'p', network: { host: 'h', authToken: 's3cret' } }],
    [null, { id: 'p', network: { host: 'h', authToken: 'from-json' } }],
    ['', { id: 'p', network: { host: 'h', authToken: 'from-json' } }],
  ])('a stored token %j gives %j', (token, expected) => {
    const profile = { id: 'p', network: { host: 'h', authToken: 'from-json' } }
    expect(withNetworkToken(profile, token)).toEqual(expected)
    expect(profile.network.authToken).toBe('from-json')
  })
})

describe('launch start', () => {
  const profiles = [{ id: 'a' }, { id: 'b', connector: 'tcp' }]

  function hardware(activeId, { startFails = false } = {}) {
    return {
      activeProfileId: () => activeId,
      loadProfiles: vi.fn(async () => profiles),
      start: vi.fn(async () => (startFails ? Promise.reject('invalid profile JSON: bad port') : null)),
    }
  }

  it.each([
    [null, []],
    ['gone', []],
    ['b', [[{ id: 'b', connector: 'tcp' }]]],
  ])('with the active profile %j starts %j and logs nothing', async (activeId, started) => {
    const hw = hardware(activeId)
    const logger = { warn: vi.fn() }
    await startLaunchProfile(hw, logger)
    expect(hw.start.mock.calls).toEqual(started)
    expect(logger.warn).not.toHaveBeenCalled()
  })

  it('a refused start is logged and start-up goes on', async () => {
    const hw = hardware('a', { startFails: true })
    const logger = { warn: vi.fn() }
    await expect(startLaunchProfile(hw, logger)).resolves.toBeUndefined()
    expect(logger.warn).toHaveBeenCalledWith('[app] hardware auto-connect skipped', 'invalid profile JSON: bad port')
  })
})

describe('useHardware', () => {
  const stored = [
    { id: 'http', connector: 'http_polling', network: { host: 'roaster.local', authToken: '' } },
    { id: 'mqtt', connector: 'mqtt', network: { host: 'broker', authToken: 'still-in-json' } },
  ]

  async function withStoredProfiles(activeId) {
    const settings = useSettings()
    await settings.set('hardware.profiles', JSON.stringify(stored))
    await settings.set('hardware.activeProfileId', activeId)
    return useHardware()
  }

  it('inside the application fills each network token from the credential store and starts through the core', async () => {
    const bridge = installFakeBridge({
      settings_set: () => null,
      'plugin:secrets|get': ({ key }) => ({ 'hardware.authToken:http': 'tok-http' })[key] ?? null,
      hardware_start: () => null,
    })
    const hardware = await withStoredProfiles('http')
    expect(hardware.activeProfileId()).toBe('http')
    const profiles = await hardware.loadProfiles()
    expect(profiles.map((p) => p.network.authToken)).toEqual(['tok-http', 'still-in-json'])
    await hardware.start(profiles[0])
    // The event subscriptions of the intake, and the state it asks for, are checked with the intake.
    const commands = bridge.log.filter((line) => line.startsWith('invoke') && !line.includes('settings_set') && !line.includes('hardware_status'))
    expect(commands).toEqual([
      'invoke plugin:secrets|get',
      'invoke plugin:secrets|get',
      'invoke hardware_start',
    ])
  })

  it('a credential store that fails leaves the tokens of the stored list', async () => {
    installFakeBridge({ settings_set: () => null, 'plugin:secrets|get': () => Promise.reject('no Secret Service is running') })
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const hardware = await withStoredProfiles('')
    expect(hardware.activeProfileId()).toBeNull()
    expect((await hardware.loadProfiles()).map((p) => p.network.authToken)).toEqual(['', 'still-in-json'])
    vi.restoreAllMocks()
  })

  it('in a plain browser loads the list and starts nothing', async () => {
    const hardware = await withStoredProfiles('http')
    expect(await hardware.loadProfiles()).toEqual(stored)
    await expect(hardware.start(stored[0])).resolves.toBeUndefined()
  })
})
