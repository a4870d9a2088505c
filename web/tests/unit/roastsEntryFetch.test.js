// Opening the roasts screen fetches the cloud's schedule once: the screen's first load joins the
// fetch its entry already started instead of sending a second one.
import { describe, expect, it, vi } from 'vitest'
import { effectScope, ref } from 'vue'
import { setConnection } from '../support/fakeConnection.js'

const world = vi.hoisted(() => ({ gets: 0 }))
vi.mock('../../src/modules/connection/index.js', async () => {
  const { fakeConnection } = await import('../support/fakeConnection.js')
  return { useConnection: () => fakeConnection }
})
vi.mock('../../src/modules/cloud/index.js', () => ({
  useCloudApi: () => ({
    request: async () => {
      world.gets += 1
      return { ok: true, data: [] }
    },
  }),
}))
vi.mock('../../src/modules/schedule/neighbours.js', () => ({
  subscribeScheduleChanges: () => () => {},
  subscribeRealtimeReconnect: () => () => {},
  plannerSettings: () => ({ settings: ref({}) }),
  rowHeldByRoast: () => null,
}))
vi.mock('../../src/modules/cuppings/index.js', () => ({ useCuppings: () => ({ cuppings: ref([]) }) }))

describe('roasts screen entry', () => {
  it('sends one schedule request', async () => {
    setConnection({ mode: 'connected', host: 'h.example' })
    const { useRoasts } = await import('../../src/modules/roasts/index.js')
    const scope = effectScope()
    // As the screen does: set up (the entry fetch), then its first load on mount.
    const roasts = scope.run(() => useRoasts())
    await roasts.refresh()
    expect(world.gets).toBe(1)
    scope.stop()
  })
})
