// The header's sync pill says "All synced" only while nothing waits and each exchange's own latest
// answer worked: beside a failed pull or a schedule that could not be loaded it says nothing rather
// than something untrue, whatever another exchange answered since, and a failed read of the waiting
// changes is said as such, never as nothing waiting.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick, ref } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import { createCloudApi } from '../../src/modules/cloud/createCloudApi.js'
import { setConnection } from '../support/fakeConnection.js'
import { noteExchangeAnswer } from '../../src/modules/sync/exchangeAnswers.js'
import SyncStatusPill from '../../src/components/sync/SyncStatusPill.vue'

const world = vi.hoisted(() => ({ api: null, inventory: null }))
vi.mock('../../src/modules/connection/index.js', async () => {
  const { fakeConnection } = await import('../support/fakeConnection.js')
  return { useConnection: () => fakeConnection }
})
vi.mock('../../src/modules/cloud/index.js', () => ({ useCloudApi: () => world.api }))
vi.mock('../../src/modules/inventory/index.js', () => ({
  useInventory: () => world.inventory,
  retryAllOutbox: async () => {},
}))

function cloudAnswering(answers) {
  const send = vi.fn(async () => {
    const next = answers.shift()
    if (next === 'down') throw new TypeError('Failed to fetch')
    return new Response(JSON.stringify(next.body ?? {}), { status: next.status })
  })
  return createCloudApi({ connection: { host: 'cloud.example', token: 'qmr_live_x' }, fetchImpl: send })
}

let wrapper = null
afterEach(() => wrapper?.unmount())

describe('last exchange with the cloud', () => {
  it('follows answers and failures of the exchange, not refusals on the merits or another account', async () => {
    const api = cloudAnswering([{ status: 200 }, { status: 422 }, { status: 500 }, { status: 200 }, 'down', { status: 200 }])
    expect(api.lastExchangeOk.value).toBe(null)
    await api.request('/api/bridge/beans')
    expect(api.lastExchangeOk.value).toBe(true)
    await api.request('/api/bridge/lots', { method: 'POST', body: '{}' })
    expect(api.lastExchangeOk.value).toBe(true)
    await api.request('/api/bridge/schedule/today')
    expect(api.lastExchangeOk.value).toBe(false)
    await api.request('/api/bridge/schedule/today')
    expect(api.lastExchangeOk.value).toBe(true)
    await api.request('/api/bridge/beans')
    expect(api.lastExchangeOk.value).toBe(false)
    await api.hello('other.example', 'qmr_live_y', 'uuid')
    expect(api.lastExchangeOk.value).toBe(false)
  })

  it('the pill says "All synced" only while each exchange\'s latest answer worked, and never on a failed read', async () => {
    setConnection({ mode: 'connected', host: 'cloud.example' })
    // Another screen's request worked: that is no word on the sync.
    world.api = { lastExchangeOk: ref(true) }
    world.inventory = {
      outbox: ref([]),
      localReadFailed: ref(false),
      refreshLocal: async () => {},
      waitReasons: ref(new Map()),
      retryEvent: async () => {},
    }
    wrapper = mount(SyncStatusPill, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
    const pill = () => document.querySelector('[data-testid="sync-pill"]')
    // Each case: the exchanges that answered (worked or not), what changed in the inventory, and the pill.
    const cases = [
      [{}, {}, null],
      [{ catalogue: false }, {}, null],
      [{ catalogue: true }, {}, ['synced', 'All synced']],
      // Today's schedule could not be loaded: the catalogue's answers since speak only for it.
      [{ schedule: false }, {}, null],
      [{ catalogue: true }, {}, null],
      [{ schedule: true }, {}, ['synced', 'All synced']],
      [{ cuppings: false }, {}, null],
      [{ cuppings: true }, {}, ['synced', 'All synced']],
      [{}, { localReadFailed: true }, ['unknown', 'Sync state unknown']],
      [{}, { localReadFailed: false, outbox: [{ event_uuid: 'e', attempts: 0, created_at: 1 }] }, ['pending', '1 pending']],
    ]
    for (const [answers, change, expected] of cases) {
      for (const [exchange, worked] of Object.entries(answers)) noteExchangeAnswer(exchange, worked)
      for (const [key, value] of Object.entries(change)) world.inventory[key].value = value
      await nextTick()
      const what = JSON.stringify([answers, change])
      if (expected === null) expect(pill(), what).toBeNull()
      else expect([pill()?.dataset.state, pill()?.textContent.trim()], what).toEqual(expected)
    }
  })
})
