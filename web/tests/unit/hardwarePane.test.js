import { describe, expect, it, vi } from 'vitest'
import { nextTick, ref, shallowRef } from 'vue'
import { autoProfile, detectionTarget, templateFor } from '../../src/modules/hardware/autoDetect.js'
import { channelsWithTested, duplicatedRoles, errorBanner, errorMessage, statusDot, statusText } from '../../src/modules/hardware/connectStatus.js'
import {
  initialSelectedId,
  listWithSaved,
  presetMakers,
  presetModels,
  profileChoices,
} from '../../src/modules/hardware/profileCatalogue.js'
import { clampScanCount, orderedScanRows, profileWithDiscoveredMap } from '../../src/modules/hardware/registerDiscovery.js'
import { serialPortItems } from '../../src/modules/hardware/serialPorts.js'
import { NO_PROFILE_ERROR, useHardwarePane } from '../../src/modules/hardware/useHardwarePane.js'

const usb = (path, raw = {}) => ({ id: `usb:${path}`, channel: 'usb_serial', displayName: raw.usbProduct ?? path, raw: { serialPort: path, ...raw } })

describe('serial port picker', () => {
  it('offers USB-serial devices once each, titled by what they say they are, hiding system ports', () => {
    const devices = [
      usb('/dev/ttyUSB0', { usbProduct: 'CP2102 USB to UART', usbManufacturer: 'Silicon Labs' }),
      usb('/dev/ttyACM0', { usbManufacturer: 'Arduino' }),
      usb('/dev/ttyUSB1'),
      usb('/dev/ttyUSB1'),
      usb('/dev/ttyS0'),
      usb('/dev/cu.usbserial-10'),
      usb('/dev/tty.usbserial-10'), // the dial-in twin of the one above
      usb('/dev/tty.usbmodem-2'), // no call-out twin: offered
      usb('/dev/cu.Bluetooth-Incoming-Port'),
      usb('/dev/cu.debug-console'),
      usb('/dev/cu.wlan-debug'),
      usb('/dev/cu.BLTH'),
      usb('/dev/cu.URT12'),
      { id: 'ph', channel: 'phidget', raw: { serialPort: '/dev/phidget' } },
    ]
    const items = serialPortItems(devices, '/dev/ttyUSB9')
    expect(items.map((item) => [item.value, item.title ?? item.titleKey])).toEqual([
      ['/dev/ttyUSB0', 'CP2102 USB to UART'],
      ['/dev/ttyACM0', 'Arduino'],
      ['/dev/ttyUSB1', 'hardware.portUsbSerial'],
      ['/dev/ttyS0', 'hardware.portSerial'],
      ['/dev/cu.usbserial-10', 'hardware.portUsbSerial'],
      ['/dev/tty.usbmodem-2', 'hardware.portUsbSerial'],
      ['/dev/ttyUSB9', 'hardware.portConfigured'],
    ])
    expect(serialPortItems([], '')).toEqual([])
    expect(serialPortItems([usb('/dev/ttyUSB0')], '/dev/ttyUSB0')).toHaveLength(1)
  })
})

describe('profile list', () => {
  const presets = [
    { id: 'default', name: 'Simulator', manufacturer: '', connector: 'simulated' },
    { id: 'preset:tc4', name: 'TC4', manufacturer: '', connector: 'usb_serial' },
    { id: 'preset:g1', name: 'Giesen W1', manufacturer: 'giesen', connector: 'modbus_tcp' },
    { id: 'preset:z1', name: 'Zed', manufacturer: 'zmaker', connector: 'modbus_tcp' },
    { id: 'preset:b1', name: 'Brambati', manufacturer: 'brambati', connector: 'modbus_tcp' },
  ]

  it('own profiles first, presets after unless shadowed; makers sorted by key with their labels', () => {
    const own = [{ id: 'user:1' }, { id: 'preset:tc4', name: 'My TC4' }]
    expect(profileChoices(own, presets).map((p) => p.id)).toEqual(['user:1', 'preset:tc4', 'default', 'preset:g1', 'preset:z1', 'preset:b1'])
    expect(presetMakers(presets)).toEqual([
      { value: 'brambati', title: 'Brambati' },
      { value: 'giesen', title: 'Giesen' },
      { value: 'zmaker', title: 'zmaker' },
    ])
    expect(presetModels(presets, '').map((p) => p.id)).toEqual(['default', 'preset:tc4'])
    expect(presetModels(presets, 'giesen').map((p) => p.id)).toEqual(['preset:g1'])
  })

  it.each([
    ['user:5', [{ id: 'user:1' }], 'user:5'],
    [null, [{ id: 'user:1' }], 'user:1'],
    [null, [], 'default'],
  ])('active %j among %j selects %s', (active, own, expected) => {
    expect(initialSelectedId(active, own, presets)).toBe(expected)
    expect(initialSelectedId(null, [], [])).toBe('default')
  })

  it.each([
    ['a preset becomes a new own profile at the end', { id: 'preset:tc4', name: 'TC4' }, ['user:1', 'user:77'], 'TC4 (mine)'],
    ['the built-in default too', { id: 'default', name: 'Simulator' }, ['user:1', 'user:77'], 'Simulator (mine)'],
    ['an own profile is replaced in place', { id: 'user:1', name: 'Edited' }, ['user:1'], 'Edited'],
    ['an imported id is appended', { id: 'kiln-7', name: 'Kiln' }, ['user:1', 'kiln-7'], 'Kiln'],
  ])('saving: %s', (_, working, ids, savedName) => {
    const { list, saved } = listWithSaved([{ id: 'user:1', name: 'Old' }], working, 77)
    expect(list.map((p) => p.id)).toEqual(ids)
    expect(saved.name).toBe(savedName)
    expect(list.find((p) => p.id === saved.id)).toEqual(saved)
    expect(list.find((p) => p.id === saved.id)).not.toBe(saved)
  })
})

describe('auto-detect', () => {
  const presets = [
    { id: 'default', connector: 'simulated', channels: [] },
    { id: 'preset:tc4_artisan', connector: 'usb_serial', serial: { port: '', baudRate: 115200 }, channels: [{ channelId: 'ch1' }] },
    { id: 'preset:phidget', connector: 'phidget', channels: [] },
  ]
  const sim = { id: 'sim:roaster', channel: 'usb_serial', raw: { serialPort: '/dev/sim' } }
  const phidget = { id: 'phidget:1', channel: 'phidget', displayName: '', raw: {} }
  const adapter = usb('/dev/ttyUSB0', { usbProduct: 'USB Serial' })

  it.each([
    ['nothing but the simulator and a system port', [sim, usb('/dev/cu.Bluetooth-Incoming-Port')], null],
    ['a Phidget board over a USB adapter', [adapter, phidget], 'phidget:1'],
    ['a USB adapter', [sim, adapter], 'usb:/dev/ttyUSB0'],
  ])('%s', (_, devices, target) => {
    expect(detectionTarget(devices)?.id ?? null).toBe(target)
  })

  it('copies the template for the device, named and pointed at its port', () => {
    const profile = autoProfile(templateFor(presets, adapter), adapter, 1234)
    expect(profile).toMatchObject({ id: 'auto:1234', name: 'USB Serial', connector: 'usb_serial', serial: { port: '/dev/ttyUSB0', baudRate: 115200 } })
    expect(presets[1].serial.port).toBe('')
    expect(autoProfile(templateFor(presets, phidget), phidget, 5)).toMatchObject({ id: 'auto:5', name: 'Phidget', connector: 'phidget' })
    // Without a matching preset the simulator preset is the template; without that, none.
    expect(templateFor([presets[0]], phidget).id).toBe('default')
    expect(templateFor([], phidget)).toBeNull()
  })
})

describe('register discovery', () => {
  it.each([
    [1000, 256],
    [0, 1],
    ['12', 12],
    ['x', 1],
  ])('count %j asks for %i registers', (count, asked) => {
    expect(clampScanCount(count)).toBe(asked)
  })

  it('puts changing registers first and saves the rows with a role as the whole register map', () => {
    const rows = orderedScanRows([
      { address: 3, changed: false, last: 1 },
      { address: 4, changed: true, last: 200 },
      { address: 5, changed: false, last: 0 },
      { address: 6, changed: true, last: 180 },
    ])
    expect(rows.map((row) => [row.address, row.role])).toEqual([
      [4, null],
      [6, null],
      [3, null],
      [5, null],
    ])
    rows[0].role = 'bt'
    rows[1].role = 'et'
    const profile = {
      id: 'user:1',
      modbus: { tcpHost: '127.0.0.1', registers: [{ channelId: 'old' }] },
      channels: [{ channelId: 'old' }],
      registerMap: { verification: 'unverified', controllerVersion: 'v2' },
    }
    const next = profileWithDiscoveredMap(profile, rows, 'input')
    expect(next.modbus.tcpHost).toBe('127.0.0.1')
    expect(next.modbus.registers).toEqual([
      { channelId: 'hr4', channelName: 'Register 4', space: 'input', address: 4, regType: 'uint16', scale: 1, offset: 0 },
      { channelId: 'hr6', channelName: 'Register 6', space: 'input', address: 6, regType: 'uint16', scale: 1, offset: 0 },
    ])
    expect(next.channels.map((c) => [c.channelId, c.metric, c.probeType])).toEqual([
      ['hr4', 'bt', 'vendor'],
      ['hr6', 'et', 'vendor'],
    ])
    expect(next.registerMap).toEqual({
      verification: 'user_imported',
      controllerVersion: 'v2',
      source: 'Discovered live via guided safe register scan.',
    })
    expect(profile.channels).toEqual([{ channelId: 'old' }])
  })
})

describe('connection status', () => {
  it.each([
    [{ busy: true, state: 'connected', sampleRateHz: 0 }, 'connecting', 'hardware.connecting'],
    [{ busy: false, state: 'connected', sampleRateHz: 0.98 }, 'live', 'hardware.streamingAt'],
    [{ busy: false, state: 'reconnecting', sampleRateHz: 0 }, 'connecting', 'hardware.connectedNoData'],
    [{ busy: false, state: 'connected', sampleRateHz: 0 }, 'idle', 'hardware.connectedNoData'],
    [{ busy: false, state: 'error', sampleRateHz: 0 }, 'error', 'hardware.notConnected'],
    [{ busy: false, state: 'idle', sampleRateHz: 0, hardwareError: true }, 'error', 'hardware.notConnected'],
    [{ busy: false, state: 'idle', sampleRateHz: 0 }, 'idle', 'hardware.idleReady'],
  ])('%j: dot %s, text %s', (situation, dot, key) => {
    expect(statusDot(situation)).toBe(dot)
    expect(statusText(situation).key).toBe(key)
  })

  it('shows the rate as the diagnostics give it', () => {
    expect(statusText({ state: 'connected', sampleRateHz: 0.98 })).toEqual({ key: 'hardware.streamingAt', values: { hz: 0.98 } })
  })

  it.each([
    [{ testResult: { ok: false, error: 'no such port' }, lastError: { kind: 'io', detail: 'x' } }, 'no such port'],
    [{ testResult: { ok: true }, lastError: { kind: 'io', detail: 'read timed out' } }, 'read timed out'],
    [{ lastError: { kind: 'timeout', detail: '' } }, 'timeout'],
    [{ status: { state: 'error', message: 'refused' } }, 'refused'],
    [{ status: { state: 'connected', message: 'fine' } }, null],
  ])('banner of %j is %j', (input, banner) => {
    expect(errorBanner(input)).toBe(banner)
  })

  it.each([
    ['plain', 'plain'],
    [new Error('boom'), 'boom'],
    [{ code: 7 }, '{"code":7}'],
    [undefined, 'unknown error'],
  ])('error message of %j', (error, text) => {
    expect(errorMessage(error)).toBe(text)
  })

  it('a tested channel the profile lacks gets a row to map', () => {
    const channels = [{ channelId: 'ch1' }, { channelId: 'ch2' }]
    const next = channelsWithTested(channels, [{ channelId: 'ch1' }, { channelId: 'ch3', channelName: 'T3' }])
    expect(next).toEqual([
      { channelId: 'ch1' },
      { channelId: 'ch2' },
      { channelId: 'ch3', channelName: 'T3', metric: null, calibrationOffset: 0, calibrationSlope: 1, probeType: 'k' },
    ])
    const simulator = ['bt', 'et', 'gas', 'fan', 'aux'].map((channelId) => ({ channelId }))
    expect(channelsWithTested([], simulator, 'simulated').map((c) => c.metric)).toEqual(['bt', 'et', 'gas', 'airflow', null])
    expect(channelsWithTested([], simulator, 'tcp_socket').map((c) => c.metric)).toEqual([null, null, null, null, null])
  })
})

// A hardware front with its commands as mocks and its stored list in memory.
function fakeHardware({ stored = [], presets = [], test, start, discover = [] } = {}) {
  let list = structuredClone(stored)
  let active = null
  const calls = []
  return {
    calls,
    stored: () => list,
    status: shallowRef({ state: 'idle', connector: '', message: null }),
    diagnostics: shallowRef(null),
    lastError: shallowRef(null),
    channels: shallowRef([]),
    presets: async () => presets,
    loadProfiles: async () => structuredClone(list),
    saveProfiles: async (next) => {
      calls.push('save')
      list = structuredClone(next)
    },
    activeProfileId: () => active,
    setActiveProfileId: async (id) => {
      calls.push(`active ${id}`)
      active = id
    },
    discover: async () => discover,
    test: test ?? (async () => ({ ok: true, samples: [] })),
    start: start ?? (async (profile) => calls.push(`start ${profile.id}`)),
    stop: async () => calls.push('stop'),
    validateProfile: async () => ({}),
    exportProfile: async () => '',
    registerScan: vi.fn(async () => []),
    exportDiagnostics: async () => '',
  }
}

describe('hardware pane flows', () => {
  const tc4 = { id: 'preset:tc4_artisan', name: 'TC4', connector: 'usb_serial', serial: { port: '' }, channels: [] }

  it('connect: tests, adds the channels it saw, saves as an own profile, makes it active and starts it', async () => {
    const hardware = fakeHardware({
      presets: [tc4],
      test: async () => ({ ok: true, error: null, errorCode: null, samples: [{ channelId: 'ch3', channelName: 'T3' }] }),
    })
    const pane = useHardwarePane({ hardware, now: () => 42 })
    await pane.open()
    expect(pane.working.value.id).toBe('preset:tc4_artisan')
    await pane.connect()
    expect(hardware.calls).toEqual(['save', 'active user:42', 'start user:42'])
    expect(hardware.stored()).toEqual([{ ...tc4, id: 'user:42', name: 'TC4 (mine)', channels: [expect.objectContaining({ channelId: 'ch3', metric: null })] }])
    expect(pane.previewRows.value).toEqual([{ channelId: 'ch3', channelName: 'T3' }])
    expect(pane.banner.value).toBeNull()
  })

  it.each([
    ['de-DE', 'TC4 (meins)', 'TC4 (meins) – Kopie'],
    ['ja-JP', 'TC4（自分用）', 'TC4（自分用）のコピー'],
  ])('in %s a saved preset and its duplicate are named in that language', async (code, own, copy) => {
    const { currentLocale, loadLocaleMessages } = await import('../../src/i18n/index.js')
    await loadLocaleMessages(code)
    const before = currentLocale.value
    currentLocale.value = code
    try {
      const hardware = fakeHardware({ presets: [tc4] })
      const pane = useHardwarePane({ hardware, now: () => 5 })
      await pane.open()
      await pane.connect()
      expect(hardware.stored().map((p) => p.name)).toEqual([own])
      let tick = 6
      const second = useHardwarePane({ hardware, now: () => tick++ })
      await second.open()
      second.select('user:5')
      await second.duplicate()
      expect(hardware.stored().map((p) => p.name)).toEqual([own, copy])
    } finally {
      currentLocale.value = before
    }
  })

  it.each([
    ['a failed test', { test: async () => ({ ok: false, error: 'open /dev/ttyUSB7: No such file or directory', errorCode: 'io', samples: [] }) }, 'open /dev/ttyUSB7: No such file or directory', []],
    ['a test that throws', { test: async () => Promise.reject('bridge gone') }, 'Could not talk to the device: bridge gone', []],
    ['a start that fails', { start: async () => Promise.reject(new Error('busy')) }, 'Device tested OK but starting the live feed failed: busy', ['save', 'active user:1']],
  ])('connect with %s shows it in the banner', async (_, options, banner, calls) => {
    const hardware = fakeHardware({ presets: [tc4], ...options })
    const pane = useHardwarePane({ hardware, now: () => 1, logger: { error() {}, warn() {} } })
    await pane.open()
    await pane.connect()
    expect(pane.banner.value).toBe(banner)
    expect(hardware.calls).toEqual(calls)
    expect(pane.testing.value).toBe(false)
  })

  it('connect without a profile says what to do', async () => {
    const pane = useHardwarePane({ hardware: fakeHardware() })
    await pane.connect()
    expect(pane.testResult.value).toEqual({ ok: false, error: NO_PROFILE_ERROR, errorCode: 'config' })
  })

  const answers = async () => ({ ok: true, error: null, errorCode: null, samples: [{ channelId: 'ch1', channelName: 'T1', value: 180 }] })

  it('auto-detect creates, saves, activates and starts a profile for the adapter that answered', async () => {
    const tested = []
    const hardware = fakeHardware({
      presets: [tc4],
      discover: [usb('/dev/ttyUSB0', { usbProduct: 'USB Serial' })],
      test: async (profile) => (tested.push(profile.serial.port), answers()),
    })
    const pane = useHardwarePane({ hardware, now: () => 9 })
    await pane.open()
    await pane.autoDetectAndConnect()
    expect(tested).toEqual(['/dev/ttyUSB0'])
    expect(hardware.calls).toEqual(['save', 'active auto:9', 'start auto:9'])
    expect(hardware.stored()[0]).toMatchObject({ id: 'auto:9', name: 'USB Serial', serial: { port: '/dev/ttyUSB0' } })
    expect(pane.candidates.value.map((d) => d.displayName)).toEqual(['USB Serial'])
    expect(pane.detectOutcome.value).toBe('started')
  })

  it.each([
    ['opens but sends nothing', async () => ({ ok: true, error: null, errorCode: null, samples: [] })],
    ['fails its test', async () => ({ ok: false, error: 'timed out', errorCode: 'timeout', samples: [] })],
  ])('auto-detect starts nothing on a port that %s, and keeps the working profile', async (_, test) => {
    const hardware = fakeHardware({ presets: [tc4], discover: [usb('/dev/ttyS0')], test })
    const pane = useHardwarePane({ hardware, now: () => 9 })
    await pane.open()
    await pane.autoDetectAndConnect()
    expect(hardware.calls).toEqual([])
    expect(pane.working.value.id).toBe('preset:tc4_artisan')
    expect(pane.detectOutcome.value).toBe('noAnswer')
  })

  it('auto-detect never replaces a session that is delivering readings', async () => {
    const hardware = fakeHardware({ presets: [tc4], discover: [usb('/dev/ttyUSB0')], test: answers })
    hardware.status.value = { state: 'connected', connector: 'tcp_socket', message: null }
    hardware.diagnostics.value = { state: 'connected', sampleRateHz: 1 }
    const pane = useHardwarePane({ hardware })
    await pane.open()
    await pane.autoDetectAndConnect()
    expect(hardware.calls).toEqual([])
    expect(pane.detectOutcome.value).toBe('kept')
  })

  it('while connected the live preview shows the session\'s own readings, not the test\'s snapshot', async () => {
    const hardware = fakeHardware({ presets: [tc4], test: async () => ({ ok: true, samples: [{ channelId: 'ch1', value: 177.32 }] }) })
    const pane = useHardwarePane({ hardware })
    await pane.open()
    await pane.connect()
    expect(pane.previewRows.value).toEqual([{ channelId: 'ch1', value: 177.32 }])
    hardware.status.value = { state: 'connected', connector: 'usb_serial', message: null }
    expect(pane.previewRows.value).toEqual([{ channelId: 'ch1', value: 177.32 }])
    hardware.channels.value = [{ channelId: 'ch1', value: 141.8 }]
    expect(pane.previewRows.value).toEqual([{ channelId: 'ch1', value: 141.8 }])
  })

  it('after Stop, or once the session has gone, the preview shows no reading as if it were current', async () => {
    const hardware = fakeHardware({ presets: [tc4], test: async () => ({ ok: true, samples: [{ channelId: 'ch1', value: 177.32 }] }) })
    const pane = useHardwarePane({ hardware })
    await pane.open()
    await pane.connect()
    hardware.status.value = { state: 'connected', connector: 'usb_serial', message: null }
    hardware.channels.value = [{ channelId: 'ch1', value: 141.8 }]
    await pane.stop()
    hardware.status.value = { state: 'idle', connector: '', message: null }
    expect(pane.previewRows.value).toEqual([])
    // A session that ends by itself leaves no current readings either.
    await pane.connect()
    hardware.status.value = { state: 'connected', connector: 'usb_serial', message: null }
    hardware.channels.value = [{ channelId: 'ch1', value: 150.1 }]
    await nextTick()
    hardware.status.value = { state: 'disconnected', connector: 'usb_serial', message: 'unplugged' }
    await nextTick()
    expect(pane.previewRows.value).toEqual([])
  })

  it('switching the connection type takes the old connection\'s channels out of the mapping; choosing another profile keeps its own', async () => {
    const sim = { id: 'default', name: 'Simulator', connector: 'simulated', channels: ['bt', 'et', 'gas', 'fan'].map((channelId) => ({ channelId, metric: channelId })) }
    const hardware = fakeHardware({ presets: [sim, tc4] })
    const pane = useHardwarePane({ hardware })
    await pane.open()
    pane.select('default')
    await nextTick()
    expect(pane.working.value.channels).toHaveLength(4)
    pane.working.value.connector = 'tcp_socket'
    await nextTick()
    expect(pane.working.value.channels).toEqual([])
    pane.select('default')
    await nextTick()
    expect(pane.working.value.channels).toHaveLength(4)
  })

  it.each([
    [['bt', 'et', null], []],
    [['bt', 'bt', 'et'], ['bt']],
    [['et', 'bt', 'et', 'bt', null, null], ['bt', 'et']],
  ])('roles %j given to more than one channel: %j', (roles, duplicated) => {
    expect(duplicatedRoles(roles.map((metric, i) => ({ channelId: `c${i}`, metric })))).toEqual(duplicated)
  })

  it('a token the credential store cannot keep still connects for this run and says so', async () => {
    const httpPreset = { id: 'preset:http', name: 'HTTP', connector: 'http_polling', network: { url: 'http://x/', authToken: '' }, channels: [] }
    const hardware = fakeHardware({ presets: [httpPreset] })
    const started = []
    hardware.start = async (profile) => started.push(profile.network.authToken)
    hardware.saveProfiles = async () => {
      const error = new Error('The API token could not be kept in the credential store (user:5: no Secret Service)')
      error.name = 'TokenNotKeptError'
      throw error
    }
    const pane = useHardwarePane({ hardware, now: () => 5, logger: { warn() {}, error() {} } })
    await pane.open()
    pane.working.value.network.authToken = 'tok'
    await pane.connect()
    expect(started).toEqual(['tok'])
    expect(pane.tokenNotKept.value).toBe(true)
    expect(pane.banner.value).toBeNull()
  })

  it('auto-detect with nothing plugged in creates nothing', async () => {
    const hardware = fakeHardware({ presets: [tc4], discover: [] })
    const pane = useHardwarePane({ hardware })
    await pane.open()
    await pane.autoDetectAndConnect()
    expect(hardware.calls).toEqual([])
    expect([pane.detectionRan.value, pane.candidates.value, pane.detectOutcome.value]).toEqual([true, [], null])
  })

  it('a scan asks for at most 256 registers and reports a failure under its inputs', async () => {
    const hardware = fakeHardware({ presets: [{ id: 'preset:m', connector: 'modbus_tcp' }] })
    const pane = useHardwarePane({ hardware })
    await pane.open()
    pane.scan.value.count = 1000
    await pane.scanRegisters()
    expect(hardware.registerScan).toHaveBeenCalledWith(pane.working.value, 'holding', 0, 256, 8)
    hardware.registerScan.mockRejectedValueOnce('register discovery is MODBUS-only')
    await pane.scanRegisters()
    expect(pane.scanError.value).toBe('Discovery failed: register discovery is MODBUS-only')
  })

  it('an import the core rejects changes nothing and shows why', async () => {
    const hardware = fakeHardware({ presets: [tc4] })
    hardware.validateProfile = async () => Promise.reject('invalid profile JSON: expected value at line 1 column 1')
    const pane = useHardwarePane({ hardware })
    await pane.open()
    const before = JSON.parse(JSON.stringify(pane.working.value))
    await pane.importText('nope')
    expect(pane.importError.value).toBe('invalid profile JSON: expected value at line 1 column 1')
    expect(pane.working.value).toEqual(before)
    expect(hardware.calls).toEqual([])
  })
})
