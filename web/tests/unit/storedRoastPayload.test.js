// Reading one stored roast's payload: loading while the core answers, and only the answer for the
// roast asked for last counts.
import { describe, expect, it, vi } from 'vitest'

const pending = new Map()
vi.mock('../../src/native/index.js', () => ({ isDesktopShell: () => true, listenEvent: () => Promise.resolve(() => {}) }))
vi.mock('../../src/native/roasts.js', () => ({
  getStoredRoast: (uuid) => new Promise((resolve, reject) => pending.set(uuid, { resolve, reject })),
}))
const { useStoredRoastPayload } = await import('../../src/modules/roasts/storedRoastPayload.js')

const answer = (samples) => ({ payload: JSON.stringify({ samples }) })

describe('useStoredRoastPayload', () => {
  it('loads until the last roast asked for is answered, whatever comes first', async () => {
    const { payload, loading, load } = useStoredRoastPayload('[test]')
    const first = load('a')
    expect(loading.value).toBe(true)
    const second = load('b')
    pending.get('a').resolve(answer([{ t: 1 }]))
    await first
    expect(loading.value).toBe(true)
    expect(payload.value).toBeNull()
    pending.get('b').resolve(answer([{ t: 2 }]))
    await second
    expect(loading.value).toBe(false)
    expect(payload.value.samples).toEqual([{ t: 2 }])
  })

  it('stops loading when the core fails, and at once without a roast', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const { payload, loading, load } = useStoredRoastPayload('[test]')
    const failing = load('c')
    pending.get('c').reject(new Error('gone'))
    await failing
    expect([loading.value, payload.value]).toEqual([false, null])
    expect(warn).toHaveBeenCalled()
    await load(null)
    expect(loading.value).toBe(false)
    warn.mockRestore()
  })
})
