import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { simulatedRoastSample } from '../../src/modules/live/simulatedRoastSample.js'
import { candidatePortOf } from '../../src/modules/telemetry/candidatePort.js'
import { installFakeBridge, removeFakeBridge } from '../support/fakeBridge.js'

afterEach(() => {
  removeFakeBridge()
  vi.useRealTimers()
})

describe('simulated roast sample', () => {
  // r = 0.5 removes the noise; 0.5 is also above the spike probability.
  const calm = { now: 42, random: () => 0.5 }
  it.each([
    // e, BT, ET, RoR, gas, fan
    [0, 200, 235, 0, 70, 30],
    [20, 147.1, 181.5, -634.9, 68.3, 31.7],
    [100, 108.5, 138.1, 17.6, 61.7, 38.3],
    [600, 210.6, 225.1, 6.8, 20, 80],
  ])('at %i s', (e, bt, et, ror, gas, fan) => {
    const s = simulatedRoastSample(e, calm)
    expect([s.btC, s.etC, s.rorCPerMin, s.gasPct, s.fanPct]).toEqual([bt, et, ror, gas, fan])
    expect(s).toMatchObject({ timestampMs: 42, elapsedSeconds: e, drumRpm: 56, inletC: null, state: 1 })
  })

  it('adds a spike of up to ±4 °C one time in forty', () => {
    const values = [0.5, 0.5, 0.01, 1]
    const spiked = simulatedRoastSample(0, { random: () => values.shift() })
    expect(spiked.btC).toBe(204)
  })
})

describe('developer simulator', () => {
  let sim
  let live
  beforeEach(async () => {
    vi.useFakeTimers({ now: 1_000_000 })
    vi.resetModules()
    live = (await import('../../src/modules/live/useLiveRoast.js')).useLiveRoast()
    sim = (await import('../../src/modules/live/devSimulator.js')).useDevSimulator()
  })

  it('appends one sample per simulated second, pauses, resumes, speeds up and stops', () => {
    sim.start()
    expect([live.connectionState.value, live.connectionHost.value]).toEqual(['connected', 'dev-simulator'])
    vi.advanceTimersByTime(2000)
    expect(live.samples.value.map((s) => s.elapsedSeconds)).toEqual([1, 2])
    sim.pause()
    vi.advanceTimersByTime(5000)
    expect(sim.elapsedSeconds.value).toBe(2)
    sim.start() // from paused: time goes on, nothing is cleared
    sim.setSpeed(4)
    vi.advanceTimersByTime(1000)
    expect(live.samples.value.map((s) => s.elapsedSeconds)).toEqual([1, 2, 3, 4, 5, 6])
    sim.stop()
    expect([sim.state.value, sim.elapsedSeconds.value, live.connectionState.value, live.connectionMessage.value]).toEqual(
      ['stopped', 0, 'disconnected', 'Simulator stopped'],
    )
    vi.advanceTimersByTime(2000)
    expect(live.samples.value).toHaveLength(6)
    sim.start() // from stopped: a fresh roast, still at the chosen speed
    vi.advanceTimersByTime(500)
    expect(live.samples.value.map((s) => s.elapsedSeconds)).toEqual([1, 2])
  })
})

describe('telemetry source', () => {
  const device = (id, confidence, serialPort, channel = 'usb_serial') => ({ id, channel, confidence, raw: { serialPort } })

  it.each([
    ['known beats probable in either order', [device('p', 'probable', '/dev/p'), device('k', 'known', '/dev/k')], '/dev/k'],
    ['among equals the first discovered', [device('a', 'probable', '/dev/a'), device('b', 'probable', '/dev/b')], '/dev/a'],
    ['unknown confidence still counts, last', [device('u', 'unknown', '/dev/u')], '/dev/u'],
    ['no port or an empty one never counts', [device('n', 'known', ''), device('m', 'known', undefined)], null],
    ['other channels never count', [device('ph', 'known', '/dev/x', 'phidget')], null],
    ['nothing discovered', [], null],
  ])('%s', (_, devices, port) => {
    expect(candidatePortOf(devices)).toBe(port)
  })

  async function setUp({ startFails = false } = {}) {
    vi.useFakeTimers()
    vi.resetModules()
    const calls = []
    const bridge = installFakeBridge({
      discovery_snapshot: () => [device('k', 'known', '/dev/ttyUSB0')],
      connection_start_usb: ({ port }) => {
        calls.push(`start ${port}`)
        if (startFails) throw 'busy'
      },
      connection_stop: () => (calls.push('stop'), null),
    })
    const telemetry = (await import('../../src/modules/telemetry/index.js')).useTelemetrySource()
    const sim = (await import('../../src/modules/live/devSimulator.js')).useDevSimulator()
    await vi.waitFor(() => expect(bridge.listening()).toContain('hardware:status'), { timeout: 10000 })
    await vi.waitFor(() => expect(bridge.listening()).toContain('discovery:device-lost'), { timeout: 10000 })
    return { bridge, calls, telemetry, sim }
  }

  it('follows the candidate, coalesces bursts into one reconcile 250 ms after the first event', async () => {
    const { bridge, calls, telemetry } = await setUp()
    await vi.advanceTimersByTimeAsync(250)
    expect(calls).toEqual(['start /dev/ttyUSB0'])
    expect(telemetry.candidatePort.value).toBe('/dev/ttyUSB0')

    bridge.emit('discovery:device-lost', { id: 'k' })
    await vi.advanceTimersByTimeAsync(200)
    bridge.emit('discovery:device-found', { ...device('k', 'known', '/dev/ttyUSB0') })
    await vi.advanceTimersByTimeAsync(49)
    expect(calls).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(calls).toEqual(['start /dev/ttyUSB0']) // the one reconcile saw the device back: nothing to do

    bridge.emit('discovery:device-lost', { id: 'k' })
    await vi.advanceTimersByTimeAsync(250)
    expect(calls).toEqual(['start /dev/ttyUSB0', 'stop'])
  })

  it('stands down while the simulator or a hardware session owns the live buffer, and comes back after', async () => {
    const { bridge, calls, sim } = await setUp()
    await vi.advanceTimersByTimeAsync(250)
    sim.start()
    sim.pause() // paused still owns it
    await nextTick()
    await vi.advanceTimersByTimeAsync(250)
    expect(calls).toEqual(['start /dev/ttyUSB0', 'stop'])
    sim.stop()
    await nextTick()
    await vi.advanceTimersByTimeAsync(250)
    expect(calls.at(-1)).toBe('start /dev/ttyUSB0')

    for (const state of ['connecting', 'connected', 'reconnecting']) {
      bridge.emit('hardware:status', { state, connector: 'modbus_tcp', message: null })
      await nextTick()
      await vi.advanceTimersByTimeAsync(250)
    }
    expect(calls.slice(2)).toEqual(['start /dev/ttyUSB0', 'stop'])
    bridge.emit('hardware:status', { state: 'idle', connector: '', message: null })
    await nextTick()
    await vi.advanceTimersByTimeAsync(250)
    expect(calls.slice(2)).toEqual(['start /dev/ttyUSB0', 'stop', 'start /dev/ttyUSB0'])
  })

  // A saved profile is no session: only a session that runs takes the device from the feed (the
  // core releases the port for it when it starts).
  it('follows a device that a saved hardware profile names while no session uses it', async () => {
    localStorage.setItem(
      'didadir.hardware.profiles',
      JSON.stringify([{ id: 'user:tc4', connector: 'usb_serial', serial: { port: '/dev/ttyUSB0' } }]),
    )
    try {
      const { bridge, calls, telemetry } = await setUp()
      await vi.advanceTimersByTimeAsync(250)
      expect(telemetry.candidatePort.value).toBe('/dev/ttyUSB0')
      expect(calls).toEqual(['start /dev/ttyUSB0'])
      bridge.emit('hardware:status', { state: 'connecting', connector: 'usb_serial', message: null })
      await nextTick()
      await vi.advanceTimersByTimeAsync(250)
      expect(calls).toEqual(['start /dev/ttyUSB0', 'stop'])
    } finally {
      localStorage.removeItem('didadir.hardware.profiles')
    }
  })

  it('a failed start is tried again at the next change', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const { bridge, calls } = await setUp({ startFails: true })
    await vi.advanceTimersByTimeAsync(250)
    bridge.emit('discovery:device-found', device('k', 'known', '/dev/ttyUSB0'))
    await vi.advanceTimersByTimeAsync(250)
    expect(calls).toEqual(['start /dev/ttyUSB0', 'start /dev/ttyUSB0'])
    expect(warn).toHaveBeenCalledWith('[useTelemetrySource] connection_start_usb failed', 'busy')
    warn.mockRestore()
  })
})
