// A failed pull of cuppings is said on their screen in the user's language, with a Retry that
// pulls again.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick, ref } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import CuppingsView from '../../src/components/cuppings/CuppingsView.vue'

const world = vi.hoisted(() => ({ refresh: null }))
vi.mock('../../src/modules/cuppings/index.js', () => ({
  useCuppings: () => ({ cuppings: ref([]), isLoading: ref(false), syncError: ref('network_error: Failed to fetch'), refresh: world.refresh }),
}))

let wrapper = null
afterEach(() => wrapper?.unmount())

describe('pull failures on the screens', () => {
  it('the cuppings screen says a failed pull as a sentence and retries it', async () => {
    world.refresh = vi.fn(async () => {})
    wrapper = mount(CuppingsView, { attachTo: document.body, global: { plugins: [createVuetify({ components, directives }), i18n], stubs: { CreateCuppingDialog: true, CuppingDetailDialog: true } } })
    for (let i = 0; i < 4; i++) await nextTick()
    const alert = wrapper.get('[data-testid="cuppings-error"]')
    expect(alert.text()).toContain("Couldn't reach Quillmor.")
    expect(alert.text()).not.toContain('Failed to fetch')
    const calls = world.refresh.mock.calls.length
    await wrapper.get('[data-testid="cuppings-retry"]').trigger('click')
    expect(world.refresh.mock.calls.length).toBe(calls + 1)
  })
})
