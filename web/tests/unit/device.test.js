import { describe, expect, it, vi } from 'vitest'
import { createDevice, fallbackUuidV4 } from '../../src/modules/device/createDevice.js'

// A settings store that becomes ready when the test says so.
function fakeSettings(initial = {}, { failSet = false } = {}) {
  const values = { ...initial }
  let ready = false
  const waiting = []
  return {
    values,
    get: (key) => (key in values ? values[key] : null),
    set: vi.fn(async (key, value) => {
      values[key] = value
      if (failSet) throw new Error('writing setting')
    }),
    whenReady(callback) {
      if (ready) callback()
      else waiting.push(callback)
    },
    makeReady() {
      ready = true
      waiting.splice(0).forEach((callback) => callback())
    },
  }
}

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/

describe('ensureInstanceUuid', () => {
  it('concurrent callers share one pending request: one write, one value, after the store is ready', async () => {
    const settings = fakeSettings()
    let n = 0
    const device = createDevice({ settings, randomUUID: () => `00000000-0000-4000-8000-00000000000${++n}` })
    const answers = [device.ensureInstanceUuid(), device.ensureInstanceUuid(), device.ensureInstanceUuid()]
    await Promise.resolve()
    expect(settings.set).not.toHaveBeenCalled()
    settings.makeReady()
    const values = await Promise.all(answers)
    expect(new Set(values)).toEqual(new Set(['00000000-0000-4000-8000-000000000001']))
    expect(settings.set.mock.calls).toEqual([['device.instance_uuid', '00000000-0000-4000-8000-000000000001']])
    await expect(device.ensureInstanceUuid()).resolves.toBe(values[0])
    expect(n).toBe(1)
  })

  it('reuses the stored identity, read once the native table is loaded', async () => {
    const settings = fakeSettings()
    const randomUUID = vi.fn(() => 'never-used')
    const device = createDevice({ settings, randomUUID })
    const answer = device.ensureInstanceUuid()
    settings.values['device.instance_uuid'] = 'd5b2c7a0-1111-4222-9333-444455556666'
    settings.makeReady()
    await expect(answer).resolves.toBe('d5b2c7a0-1111-4222-9333-444455556666')
    expect(randomUUID).not.toHaveBeenCalled()
    expect(settings.set).not.toHaveBeenCalled()
  })

  it('a failed write is logged and the new identity is still answered and kept for the run', async () => {
    const settings = fakeSettings({}, { failSet: true })
    settings.makeReady()
    const logger = { warn: vi.fn(), error: vi.fn() }
    const device = createDevice({ settings, randomUUID: null, logger })
    const first = await device.ensureInstanceUuid()
    expect(first).toMatch(UUID_V4)
    expect(logger.warn).toHaveBeenCalledWith('[useDevice] persist instance_uuid failed', expect.any(Error))
    delete settings.values['device.instance_uuid']
    await expect(device.ensureInstanceUuid()).resolves.toBe(first)
  })

  it('the fallback generator lays out a version 4 UUID in lower case', () => {
    const seen = new Set()
    for (let i = 0; i < 200; i++) {
      const id = fallbackUuidV4()
      expect(id).toMatch(UUID_V4)
      seen.add(id)
    }
    expect(seen.size).toBe(200)
  })
})
