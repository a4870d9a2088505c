// The header's sync pill says "All synced" only while nothing waits and the last exchange with the
// cloud worked: beside a failed pull it says nothing rather than something untrue.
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
import SyncStatusPill from '../../src/components/sync/SyncStatusPill.vue'

const world = vi.hoisted(() => ({ api: null }))
vi.mock('../../src/modules/connection/index.js', async () => {
  const { fakeConnection } = await import('../support/fakeConnection.js')
  return { useConnection: () => fakeConnection }
})
vi.mock('../../src/modules/cloud/index.js', () => ({ useCloudApi: () => world.api }))
vi.mock('../../src/modules/inventory/index.js', () => ({
  useInventory: () => ({ outbox: ref([]), refreshLocal: async () => {}, waitReasons: ref(new Map()), retryEvent: async () => {} }),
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

  it('the pill says "All synced" only after an exchange that worked', async () => {
    setConnection({ mode: 'connected', host: 'cloud.example' })
    world.api = { lastExchangeOk: ref(false) }
    wrapper = mount(SyncStatusPill, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
    await nextTick()
    expect(document.querySelector('[data-testid="sync-pill"]')).toBeNull()
    world.api.lastExchangeOk.value = true
    await nextTick()
    expect(document.querySelector('[data-testid="sync-pill"]').textContent.trim()).toBe('All synced')
  })
})
