// Buy Green's loads may overlap (a refresh, a reconnect, a realtime hint): the first answer does
// not end "Loading…" while a later load still runs, and only the newest answer is shown.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import BuyGreenView from '../../src/components/marketplace/BuyGreenView.vue'

const world = vi.hoisted(() => ({ load: null, answers: [] }))
vi.mock('../../src/modules/marketplace/index.js', async (original) => ({
  ...(await original()),
  fetchListings: () => new Promise((resolve) => world.answers.push(resolve)),
  useMarketReloads: (load) => (world.load = load),
}))

let wrapper = null
afterEach(() => wrapper?.unmount())
async function flush() {
  for (let i = 0; i < 4; i++) await nextTick()
}
const listing = (id, name) => ({ id, bean_snapshot: { name }, available_kg: 10, price_per_kg: 8 })

describe('BuyGreenView loads', () => {
  it('keeps loading until the newest load answers, and shows only its listings', async () => {
    wrapper = mount(BuyGreenView, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n] } })
    const toolbar = () => wrapper.findComponent({ name: 'ListToolbar' })
    void world.load()
    void world.load()
    await flush()
    world.answers[0]({ ok: true, listings: [listing(1, 'Old Kenya')] })
    await flush()
    expect(toolbar().props('loading')).toBe(true)
    world.answers[1]({ ok: true, listings: [listing(2, 'New Rwanda')] })
    await flush()
    expect(toolbar().props('loading')).toBe(false)
    expect(wrapper.text()).toContain('New Rwanda')
    expect(wrapper.text()).not.toContain('Old Kenya')
  })
})
