// The page's real hardware intake on a fake bridge over an idle machine, as the live screens' tests
// use it: the hardware front started (from the modules as now loaded) and listening to its five
// events, and readings sent through it as the core sends them.
import { expect, vi } from 'vitest'
import { installFakeBridge } from './fakeBridge.js'
import { liveSample } from './liveSample.js'

/** Installs the fake bridge and starts the hardware front; resolves to the bridge once it listens. */
export async function startHardwareIntake() {
  const bridge = installFakeBridge({ hardware_status: () => ({ active: false, connector: null, profileId: null, diagnostics: { state: '' } }) })
  ;(await import('../../src/modules/hardware/index.js')).useHardware()
  await vi.waitFor(() => expect(bridge.listening()).toHaveLength(5), { timeout: 10000 })
  return bridge
}

/**
 * Sends a reading at `elapsedSeconds` (with `fields` over steady temperatures) and resolves once the
 * page's next frame has applied it to `samples` (the live buffer's observable).
 */
export async function sendTickAt(bridge, samples, elapsedSeconds, fields = {}) {
  bridge.emit('roast:tick', liveSample({ elapsedSeconds, btC: 150, etC: 220, rorCPerMin: 9, ...fields }))
  await vi.waitFor(() => expect(samples.value.at(-1)?.elapsedSeconds).toBe(elapsedSeconds))
}
