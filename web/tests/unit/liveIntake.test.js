import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import { deferred, installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'
import { liveSample } from '../support/liveSample.js'

// The buffer and the event intake are page-wide: every test loads them afresh.
let live
let hardware
beforeEach(async () => {
  vi.resetModules()
  live = await import('../../src/modules/live/useLiveRoast.js')
  hardware = await import('../../src/modules/hardware/index.js')
})
afterEach(() => {
  removeFakeBridge()
  vi.useRealTimers()
  localStorage.clear()
})

const sample = (elapsedSeconds, extra = {}) =>
  liveSample({ timestampMs: 1000 + elapsedSeconds, elapsedSeconds, btC: 100 + elapsedSeconds, etC: 150, rorCPerMin: 9, fanPct: 40, ...extra })

const elapsedOf = (list) => list.map((entry) => entry.elapsedSeconds)

// How often a reader of `source` is asked to look again: the scheduler hears of every change that
// may concern it, before anything is compared.
async function askedAgain(source) {
  const { effect } = await import('vue')
  const asked = { count: 0 }
  effect(() => source.value, { scheduler: () => (asked.count += 1) })
  return asked
}

describe('live sample buffer', () => {
  it('keeps exactly the newest 7200: the 7201st append drops the oldest only', () => {
    const { samples, latest } = live.useLiveRoast()
    for (let e = 0; e < 7200; e += 1) live.pushLiveSample(sample(e))
    expect(samples.value).toHaveLength(7200)
    expect(samples.value[0].elapsedSeconds).toBe(0)
    live.pushLiveSample(sample(7200))
    expect(samples.value).toHaveLength(7200)
    expect(samples.value[0].elapsedSeconds).toBe(1)
    expect(latest.value.elapsedSeconds).toBe(7200)
  })

  it('holds a charged roast past the capacity: a 20 Hz feed keeps its charge, and clearing lets go', () => {
    const { samples } = live.useLiveRoast()
    const at20Hz = (n) => sample(n / 20)
    for (let n = 0; n < 2000; n += 1) live.pushLiveSample(at20Hz(n))
    // Charged at 100 s (n = 2000): the pre-roll before it stays, and a 10-minute roast follows.
    live.trimLiveSamplesBefore(100 - 60)
    for (let n = 2000; n < 2000 + 12000; n += 1) live.pushLiveSample(at20Hz(n))
    expect(samples.value[0].elapsedSeconds).toBe(40)
    expect(samples.value).toHaveLength(14000 - 800)
    // Nothing is held once the roast is cleared: the capacity applies again from the next sample.
    live.clearLiveSamples()
    for (let n = 0; n < 7300; n += 1) live.pushLiveSample(sample(1000 + n))
    expect(samples.value).toHaveLength(7200)
    expect(samples.value[0].elapsedSeconds).toBe(1100)
  })

  it('bounds a roast that is never dropped at the ceiling', () => {
    const { samples } = live.useLiveRoast()
    live.trimLiveSamplesBefore(0)
    for (let n = 0; n < live.LIVE_ROAST_SAMPLE_CEILING + 5; n += 1) live.pushLiveSample(sample(n))
    expect(samples.value).toHaveLength(live.LIVE_ROAST_SAMPLE_CEILING)
    expect(samples.value[0].elapsedSeconds).toBe(5)
  })

  it.each([
    ['below the first sample', 5, [10, 11, 12, 13]],
    ['equal to a sample', 12, [12, 13]],
    ['between two samples', 11.5, [12, 13]],
    ['above every sample', 99, [10, 11, 12, 13]],
  ])('trimming before a time %s', (_, t, kept) => {
    const { samples } = live.useLiveRoast()
    for (const e of [10, 11, 12, 13]) live.pushLiveSample(sample(e))
    live.trimLiveSamplesBefore(t)
    expect(elapsedOf(samples.value)).toEqual(kept)
  })

  it('tells observers of each append, trim and clear', async () => {
    const { samples, hasSamples } = live.useLiveRoast()
    const lengths = []
    const { watch } = await import('vue')
    watch(() => samples.value.length, (n) => lengths.push(n), { flush: 'sync' })
    live.pushLiveSample(sample(1))
    live.pushLiveSample(sample(2))
    live.trimLiveSamplesBefore(2)
    expect(hasSamples.value).toBe(true)
    live.clearLiveSamples()
    expect(lengths).toEqual([1, 2, 1, 0])
    expect(hasSamples.value).toBe(false)
    expect(() => {
      samples.value = []
    }).toThrow()
  })
})

describe('the newest sample', () => {
  it('follows every append and a clear, as the sample itself; whether there are samples changes only when the buffer empties or fills', async () => {
    const { latest, hasSamples } = live.useLiveRoast()
    const latestAsked = await askedAgain(latest)
    const hasAsked = await askedAgain(hasSamples)
    const first = sample(1)
    live.pushLiveSample(first)
    expect(latest.value).toBe(first)
    for (const e of [2, 3, 4]) live.pushLiveSample(sample(e))
    live.trimLiveSamplesBefore(3)
    expect(latest.value.elapsedSeconds).toBe(4)
    expect([latestAsked.count, hasAsked.count, hasSamples.value]).toEqual([4, 1, true])
    live.clearLiveSamples()
    expect([latest.value, hasSamples.value]).toEqual([null, false])
    expect([latestAsked.count, hasAsked.count]).toEqual([5, 2])
    // A feed that starts again: its first sample is the newest one.
    for (const e of [10, 11, 0]) live.pushLiveSample(sample(e))
    expect(latest.value.elapsedSeconds).toBe(0)
    expect(hasAsked.count).toBe(3)
  })

  it('carries the machine settings it feeds, each told only when it changes', async () => {
    const { fed } = live.useLiveRoast()
    const asked = { gas: await askedAgain(fed.gas), fan: await askedAgain(fed.fan), drum: await askedAgain(fed.drum) }
    const settings = () => [fed.gas.value, fed.fan.value, fed.drum.value]
    const counts = () => [asked.gas.count, asked.fan.count, asked.drum.count]
    live.pushLiveSample(sample(1, { gasPct: 70, fanPct: 40, drumRpm: null }))
    for (const e of [2, 3, 4]) live.pushLiveSample(sample(e, { gasPct: 70, fanPct: 40, btC: 100 + e }))
    expect(settings()).toEqual([70, 40, null])
    expect(counts()).toEqual([1, 1, 0])
    live.pushLiveSample(sample(5, { gasPct: 69, fanPct: 40, drumRpm: 55 }))
    expect(settings()).toEqual([69, 40, 55])
    expect(counts()).toEqual([2, 1, 1])
    // A value that is no number is no fed value: the fader is manual again.
    live.pushLiveSample(sample(6, { gasPct: Number.NaN, fanPct: 40, drumRpm: 55 }))
    expect(settings()).toEqual([null, 40, 55])
    live.clearLiveSamples()
    expect(settings()).toEqual([null, null, null])
    expect(counts()).toEqual([3, 2, 2])
    // The screens read them; only the samples set them.
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    fed.gas.value = 1
    expect(fed.gas.value).toBeNull()
    warn.mockRestore()
  })
})

describe('one feed at a time', () => {
  it('a sample whose elapsed time falls back begins a clean buffer; an equal or later one appends', () => {
    const { samples } = live.useLiveRoast()
    for (const e of [0, 1, 2, 40, 41]) live.pushLiveSample(sample(e))
    live.pushLiveSample(sample(41))
    expect(elapsedOf(samples.value)).toEqual([0, 1, 2, 40, 41, 41])
    live.pushLiveSample(sample(0.5))
    live.pushLiveSample(sample(1.5))
    expect(elapsedOf(samples.value)).toEqual([0.5, 1.5])
  })

  it.each([
    ['a hardware session starting', 'hardware:status', { state: 'connecting', connector: 'simulated', message: null }, []],
    ['a USB connection', 'roast:connection', { kind: 'connected', host: '/dev/ttyUSB0', message: null }, []],
    ['a session reconnecting', 'hardware:status', { state: 'reconnecting', connector: 'simulated', message: null }, [7, 8]],
    ['a session connected', 'hardware:status', { state: 'connected', connector: 'simulated', message: null }, [7, 8]],
    ['a USB connection that failed', 'roast:connection', { kind: 'error', host: '/dev/ttyUSB0', message: 'x' }, [7, 8]],
  ])('%s: the earlier feed is kept only while the same feed goes on', async (_, event, payload, kept) => {
    const bridge = installFakeBridge({ hardware_status: () => ({ active: false, connector: null }) })
    const { samples } = live.useLiveRoast()
    hardware.useHardware()
    await vi.waitFor(() => expect(bridge.listening()).toContain('hardware:error'), { timeout: 10000 })
    for (const e of [7, 8]) live.pushLiveSample(sample(e))
    bridge.emit(event, payload)
    expect(elapsedOf(samples.value)).toEqual(kept)
  })
})

describe('a feed that starts again during a roast', () => {
  // Wall clock and feed time: the first feed ran from 100 s; the roast is charged at 110 s.
  const at = (wall, elapsedSeconds) => liveSample({ timestampMs: wall * 1000, elapsedSeconds, btC: 150, etC: 200, rorCPerMin: 5 })
  const chargedRoast = () => {
    for (let e = 100; e <= 118; e += 1) live.pushLiveSample(at(e, e))
    live.trimLiveSamplesBefore(110 - 60)
  }

  it.each([
    ['its clock starting at 0 again', []],
    ['a hardware session starting', ['hardware:status', { state: 'connecting', connector: 'simulated', message: null }]],
    ['a USB connection', ['roast:connection', { kind: 'connected', host: '/dev/ttyUSB0', message: null }]],
  ])('%s: the roast keeps its samples and goes on at the wall clock after the last', async (_, [event, payload] = []) => {
    const bridge = installFakeBridge({ hardware_status: () => ({ active: false, connector: null }) })
    const { samples, latest } = live.useLiveRoast()
    hardware.useHardware()
    await vi.waitFor(() => expect(bridge.listening()).toContain('hardware:error'), { timeout: 10000 })
    chargedRoast()
    if (event) bridge.emit(event, payload)
    // The new feed's first reading comes 3 s of wall time after the last one kept.
    for (const [wall, e] of [[121, 0.5], [122, 1.5], [123, 2.5]]) live.pushLiveSample(at(wall, e))
    expect(elapsedOf(samples.value)).toEqual([100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 121, 122, 123])
    expect(latest.value.elapsedSeconds).toBe(123)
  })

  it('a feed that restarts without a later clock than its own run, twice, still goes forward', () => {
    const { samples } = live.useLiveRoast()
    chargedRoast()
    live.startLiveFeed()
    // Wall stamps that stand still: the new feed's own run is the gap.
    for (const e of [2, 3]) live.pushLiveSample(at(118, e))
    live.pushLiveSample(at(118, 0))
    expect(elapsedOf(samples.value).slice(-4)).toEqual([118, 120, 121, 121.001])
    // Cleared (a finished or restarted roast), the next feed is taken as it comes.
    live.clearLiveSamples()
    live.pushLiveSample(at(130, 4))
    live.pushLiveSample(at(131, 1))
    expect(elapsedOf(samples.value)).toEqual([1])
  })
})

describe('live curve', () => {
  it.each([
    ['no offset', undefined, [0, 20, 39, 40, 100, 130], [0, 20, 39, 40, 100, 130]],
    ['a text offset', '100', [0, 20, 39, 40, 100, 130], [0, 20, 39, 40, 100, 130]],
    ['offset 100', 100, [40, 100, 130], [-60, 0, 30]],
    ['an observable offset', ref(100), [40, 100, 130], [-60, 0, 30]],
    ['a function offset', () => 100, [40, 100, 130], [-60, 0, 30]],
  ])('with %s', (_, offset, elapsed, timex) => {
    for (const e of [0, 20, 39, 40, 100, 130]) live.pushLiveSample(sample(e))
    const { curve } = live.useLiveRoast({ sessionOffsetSeconds: offset })
    expect(curve.value.timex).toEqual(timex)
    expect(curve.value.bt).toEqual(elapsed.map((e) => 100 + e))
    expect(curve.value.gas).toEqual(elapsed.map(() => 0))
    expect(curve.value.fan).toEqual(elapsed.map(() => 40))
    expect(curve.value.drum).toEqual(elapsed.map(() => 0))
    expect(curve.value.target).toEqual(elapsed.map(() => 0))
    expect(curve.value.ror).toHaveLength(elapsed.length)
  })

  it('follows the offset and the buffer', async () => {
    const offset = ref(0)
    const { curve } = live.useLiveRoast({ sessionOffsetSeconds: offset })
    live.pushLiveSample(sample(100))
    expect(curve.value.timex).toEqual([100])
    offset.value = 100
    live.pushLiveSample(sample(101))
    expect(curve.value.timex).toEqual([0, 1])
  })
})

describe('event intake', () => {
  it('USB feed: samples and connection states reach the live state; one failed subscription spares the other', async () => {
    const bridge = installFakeBridge()
    const listen = bridge.listen
    bridge.listen = (event, handler) => (event === 'roast:sample' ? Promise.reject('denied') : listen(event, handler))
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const state = live.useLiveRoast()
    live.useLiveRoast()
    await nextTick()
    await Promise.resolve()
    expect(warn).toHaveBeenCalledWith('[useLiveRoast] failed to subscribe to roast:sample', 'denied')
    expect(bridge.log.filter((line) => line === 'listen roast:connection')).toHaveLength(1)
    bridge.emit('roast:connection', { kind: 'connected', host: '/dev/ttyUSB0', message: null })
    expect([state.connectionState.value, state.connectionHost.value]).toEqual(['connected', '/dev/ttyUSB0'])
    warn.mockRestore()
  })

  it('hardware events: subscribed in order, ticks become samples, states map onto the live connection', async () => {
    const bridge = installFakeBridge({ hardware_status: () => ({ active: false, connector: null, profileId: null, diagnostics: { state: '' } }) })
    const hw = hardware.useHardware()
    hardware.useHardware()
    await vi.waitFor(() => expect(bridge.listening()).toHaveLength(5), { timeout: 10000 })
    expect(bridge.log).toEqual([
      'listen roast:tick',
      'listen hardware:samples',
      'listen hardware:status',
      'listen hardware:diagnostics',
      'listen hardware:error',
      'invoke hardware_status',
    ])
    const { samples, connectionState, connectionHost, connectionMessage } = live.useLiveRoast()

    const tick = {
      timestampMs: 5,
      elapsedSeconds: 1.5,
      btC: null,
      etC: 180.5,
      rorCPerMin: 7,
      gasPct: 60,
      fanPct: null,
      drumRpm: 55,
      inletC: 210,
      stackC: null,
      drumC: 99,
      airC: 20,
      quality: 'ok',
    }
    bridge.emit('roast:tick', tick)
    // Applied with the next animation frame.
    await vi.waitFor(() => expect(samples.value).toHaveLength(1))
    expect(hw.tick.value).toEqual(tick)
    expect(samples.value[0]).toEqual({
      timestampMs: 5,
      elapsedSeconds: 1.5,
      btC: NaN,
      etC: 180.5,
      rorCPerMin: 7,
      gasPct: 60,
      fanPct: null,
      drumRpm: 55,
      inletC: 210,
      stackC: null,
      damperPct: null,
      state: 3,
    })
    expect(hw.isStreaming.value).toBe(false)

    for (const [state, expected] of [
      ['reconnecting', 'connecting'],
      ['connecting', 'connecting'],
      ['connected', 'connected'],
      ['error', 'error'],
      ['idle', 'disconnected'],
      ['disconnected', 'disconnected'],
    ]) {
      bridge.emit('hardware:status', { state, connector: 'modbus_tcp', message: `m-${state}` })
      expect([connectionState.value, connectionHost.value, connectionMessage.value]).toEqual([
        expected,
        'modbus_tcp',
        `m-${state}`,
      ])
    }
    bridge.emit('hardware:status', { state: 'connected', connector: 'simulated', message: null })
    expect(hw.isStreaming.value).toBe(true)
    bridge.emit('hardware:samples', [{ channelId: 'bt' }])
    // The diagnostics apply at once, after the channel batch that came before them.
    bridge.emit('hardware:diagnostics', { sampleRateHz: 1 })
    bridge.emit('hardware:error', { kind: 'io', detail: 'gone' })
    expect([hw.channels.value, hw.diagnostics.value, hw.lastError.value]).toEqual([
      [{ channelId: 'bt' }],
      { sampleRateHz: 1 },
      { kind: 'io', detail: 'gone' },
    ])
  })

  it('channel batches: the extra sensors shown and their figures are told only when they change', async () => {
    const bridge = installFakeBridge({ hardware_status: () => ({ active: false, connector: null, diagnostics: { state: '' } }) })
    const hw = hardware.useHardware()
    await vi.waitFor(() => expect(bridge.listening()).toHaveLength(5))
    const metricsAsked = await askedAgain(hw.sensorMetrics)
    const figuresAsked = await askedAgain(hw.sensorFigures)
    const channel = (metric, value, unit = 'C') => ({ channelId: metric, metric, value, unit })
    // Applied with the next animation frame, as the channels themselves.
    const batch = async (channels) => {
      bridge.emit('hardware:samples', channels)
      await vi.waitFor(() => expect(hw.channels.value).toBe(channels))
    }
    const shown = () => [hw.sensorMetrics.value, Object.fromEntries(hw.sensorFigures.value)]
    const asked = () => [metricsAsked.count, figuresAsked.count]

    // A machine without extra sensors: nothing to show, whatever its batches carry.
    for (const bt of [150, 150.5, 151]) await batch([channel('bt', bt), channel('gas', 70, '%')])
    expect(shown()).toEqual([[], {}])
    expect(asked()).toEqual([0, 0])

    await batch([channel('bt', 151), channel('inlet', 210.04), channel('exhaust', 180, 'F')])
    expect(shown()).toEqual([['inlet', 'exhaust'], { inlet: '210.0°C', exhaust: '180.0°F' }])
    expect(asked()).toEqual([1, 1])
    // Figures that hold change nothing; a new figure changes the figures, not the sensors shown.
    await batch([channel('bt', 152), channel('inlet', 210.01), channel('exhaust', 180, 'F')])
    expect(asked()).toEqual([1, 1])
    await batch([channel('bt', 152), channel('inlet', 211.26), channel('exhaust', 180, 'F')])
    expect(shown()).toEqual([['inlet', 'exhaust'], { inlet: '211.3°C', exhaust: '180.0°F' }])
    expect(asked()).toEqual([1, 2])
    // A sensor that stops reporting leaves; a batch that is no list shows none.
    await batch([channel('inlet', 211.26)])
    expect(shown()).toEqual([['inlet'], { inlet: '211.3°C' }])
    bridge.emit('hardware:samples', null)
    await vi.waitFor(() => expect(hw.channels.value).toEqual([]))
    expect(shown()).toEqual([[], {}])
    expect(asked()).toEqual([3, 4])
  })

  it('ticks that come together reach the buffer together: every sample in order for the detectors, one refresh for the screen', async () => {
    const bridge = installFakeBridge({ hardware_status: () => ({ active: false, connector: null, diagnostics: { state: '' } }) })
    const hw = hardware.useHardware()
    await vi.waitFor(() => expect(bridge.listening()).toHaveLength(5))
    const { samples } = live.useLiveRoast()
    const { onLiveSample } = await import('../../src/modules/live/liveSamples.js')
    const { watchEffect } = await import('vue')
    const seenByDetector = []
    const stop = onLiveSample((list) => seenByDetector.push(list[list.length - 1].elapsedSeconds))
    const refreshes = []
    watchEffect(() => refreshes.push(samples.value.length))
    const tickAt = (elapsedSeconds) => ({ timestampMs: elapsedSeconds * 1000, elapsedSeconds, btC: 150, etC: 200, rorCPerMin: 5 })

    for (const t of [1, 1.05, 1.1, 1.15]) bridge.emit('roast:tick', tickAt(t))
    bridge.emit('hardware:samples', [{ channelId: 'bt', value: 150 }])
    expect(samples.value).toHaveLength(4)
    expect(elapsedOf(samples.value)).toEqual([1, 1.05, 1.1, 1.15])
    expect(seenByDetector).toEqual([1, 1.05, 1.1, 1.15])
    expect(hw.tick.value.elapsedSeconds).toBe(1.15)
    expect(hw.channels.value).toEqual([{ channelId: 'bt', value: 150 }])
    await nextTick()
    expect(refreshes).toEqual([0, 4])

    // A status change, or a clear of the buffer, comes after the ticks sent before it.
    bridge.emit('roast:tick', tickAt(1.2))
    bridge.emit('hardware:status', { state: 'disconnected', connector: 'simulated', message: null })
    expect(samples.value).toHaveLength(5)
    bridge.emit('roast:tick', tickAt(1.25))
    live.clearLiveSamples()
    expect(samples.value).toHaveLength(0)
    stop()
  })

  it('a failed hardware subscription ends the chain', async () => {
    const bridge = installFakeBridge()
    const listen = bridge.listen
    bridge.listen = (event, handler) =>
      event === 'hardware:status' ? Promise.reject('denied') : listen(event, handler)
    hardware.useHardware()
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(bridge.listening()).toEqual(['roast:tick', 'hardware:samples'])
  })

  it('a session already running when the page opens shows its state; an event that overtakes the answer stands', async () => {
    // The command names the connector by its display name; the screens show the events' status name.
    const running = { active: true, connector: 'UsbSerial', profileId: 'default', diagnostics: { state: 'connected', sampleRateHz: 1 } }
    let bridge = installFakeBridge({ hardware_status: () => running })
    const hw = hardware.useHardware()
    const { connectionState, connectionHost } = live.useLiveRoast()
    await vi.waitFor(() => expect(hw.status.value.state).toBe('connected'))
    expect([connectionState.value, connectionHost.value, hw.status.value.connector, hw.diagnostics.value]).toEqual([
      'connected',
      'usb_serial',
      'usb_serial',
      running.diagnostics,
    ])
    // Reconnecting, the session still reads at its rate.
    bridge.emit('hardware:status', { state: 'reconnecting', connector: 'usb_serial', message: null })
    expect(hw.diagnostics.value).toEqual({ state: 'reconnecting', sampleRateHz: 1 })
    // Stopped, the counters stay for a look but no longer claim a connection, nor a rate of sampling.
    bridge.emit('hardware:status', { state: 'idle', connector: 'usb_serial', message: null })
    expect(hw.diagnostics.value).toEqual({ state: 'idle', sampleRateHz: 0 })

    vi.resetModules()
    live = await import('../../src/modules/live/useLiveRoast.js')
    hardware = await import('../../src/modules/hardware/index.js')
    const answer = deferred()
    bridge = installFakeBridge({ hardware_status: () => answer.promise })
    const later = hardware.useHardware()
    await vi.waitFor(() => expect(bridge.log).toContain('invoke hardware_status'))
    bridge.emit('hardware:status', { state: 'disconnected', connector: 'Simulated', message: 'stopped' })
    answer.resolve(running)
    await answer.promise
    await Promise.resolve()
    expect(later.status.value.state).toBe('disconnected')
    expect(live.useLiveRoast().connectionState.value).toBe('disconnected')
  })

  it.each([
    ['no session', { active: false, connector: null, diagnostics: { state: '' } }, { state: 'idle', connector: '', message: null }],
    ['running', { active: true, connector: 'ModbusTcp', diagnostics: { state: 'reconnecting' } }, { state: 'reconnecting', connector: 'modbus_tcp', message: null }],
    ['a web socket', { active: true, connector: 'WebSocket', diagnostics: { state: 'connected' } }, { state: 'connected', connector: 'websocket', message: null }],
    ['running, no state yet', { active: true, connector: 'Modbus TCP', diagnostics: { state: '' } }, { state: 'connecting', connector: 'Modbus TCP', message: null }],
    ['ended on its own', { active: false, connector: 'Modbus TCP', diagnostics: { state: 'connected' } }, { state: 'disconnected', connector: 'Modbus TCP', message: null }],
    ['ended in an error', { active: false, connector: 'Modbus TCP', diagnostics: { state: 'error', lastError: 'refused' } }, { state: 'error', connector: 'Modbus TCP', message: 'refused' }],
    ['ended on a read error', { active: false, connector: 'Modbus TCP', diagnostics: { state: 'connected', lastError: '[modbus_protocol] exception code 2' } }, { state: 'error', connector: 'Modbus TCP', message: '[modbus_protocol] exception code 2' }],
  ])('the status answer of %s reads as the session state', async (_, reply, expected) => {
    const { statusOfReply } = await import('../../src/modules/hardware/hardwareState.js')
    expect(statusOfReply(reply)).toEqual(expected)
  })

  it('outside the application nothing is subscribed', () => {
    live.useLiveRoast()
    const hw = hardware.useHardware()
    expect(hw.status.value).toEqual({ state: 'idle', connector: '', message: null })
    expect(live.useLiveRoast().connectionState.value).toBe('connecting')
  })
})
