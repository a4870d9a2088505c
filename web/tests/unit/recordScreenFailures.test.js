// The coffee-profiles and cuppings screens say a failure in a sentence of the user's language,
// never with the native store's or the cloud's own text inside it, and their Retry loads again.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick, ref } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import { createPulledRecords } from '../../src/modules/cloud/createPulledRecords.js'
import CoffeeProfilesView from '../../src/components/profiles/CoffeeProfilesView.vue'
import CuppingsView from '../../src/components/cuppings/CuppingsView.vue'

const world = vi.hoisted(() => ({ refresh: null, syncError: null }))
const moduleState = () => ({ isLoading: ref(false), syncError: world.syncError, refresh: world.refresh })
vi.mock('../../src/modules/cuppings/index.js', () => ({ useCuppings: () => ({ cuppings: ref([]), ...moduleState() }) }))
vi.mock('../../src/modules/profiles/index.js', () => ({ useCoffeeProfiles: () => ({ profiles: ref([]), ...moduleState() }) }))

const NATIVE_TEXT = 'database disk image is malformed'
const SCREENS = [
  ['coffee profiles', CoffeeProfilesView, 'profiles', 'The saved profiles could not be read from this computer.'],
  ['cuppings', CuppingsView, 'cuppings', 'The saved cuppings could not be read from this computer.'],
]

let wrapper = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  vi.restoreAllMocks()
})

async function show(View) {
  wrapper = mount(View, {
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n], stubs: { CreateCuppingDialog: true, CuppingDetailDialog: true, CoffeeProfileDetailDialog: true } },
  })
  for (let i = 0; i < 6; i++) await nextTick()
}

// The pull as the shared record list records it, for a store that refuses the cloud's rows and a
// cloud answer without its list.
async function recordedPullFailure(options) {
  const records = createPulledRecords({
    tag: 'test',
    table: 'things',
    path: '/api/bridge/things',
    mapCloudRow: (row) => row,
    store: { list: async () => [], upsert: options.upsert ?? (async () => {}) },
    connection: { isConnected: ref(true) },
    cloud: { request: async () => options.answer },
    onTableChanged: () => {},
    isDesktop: () => true,
    logger: { warn: () => {} },
  })
  await records.pull()
  return records.syncError.value
}

describe('failures on the record screens', () => {
  it.each(SCREENS)('the %s screen says a failed read of the local list without its native text, and Retry loads again', async (_, View, area, sentence) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    world.syncError = ref(null)
    world.refresh = vi.fn().mockRejectedValueOnce(NATIVE_TEXT).mockResolvedValue(undefined)
    await show(View)
    const alert = wrapper.get(`[data-testid="${area}-error"]`)
    expect(alert.text()).toContain(sentence)
    expect(alert.text()).not.toContain(NATIVE_TEXT)
    await wrapper.get(`[data-testid="${area}-retry"]`).trigger('click')
    for (let i = 0; i < 6; i++) await nextTick()
    expect(world.refresh).toHaveBeenCalledTimes(2)
    expect(wrapper.find(`[data-testid="${area}-error"]`).exists()).toBe(false)
  })

  it.each([
    ['a store that refuses the rows', { answer: { ok: true, data: { data: [{ id: 1 }] } }, upsert: () => Promise.reject('invalid args `rows` for command things_upsert') }, 'invalid args', "couldn't be stored on this computer"],
    ['a cloud answer without its list', { answer: { ok: true, data: { rows: [] } } }, 'answered without a data list', "Quillmor sent an answer that couldn't be read."],
  ])('a pull that fails on %s is said as a sentence on both screens', async (_, options, rawText, sentence) => {
    world.syncError = ref(await recordedPullFailure(options))
    world.refresh = vi.fn(async () => {})
    for (const [, View, area] of SCREENS) {
      await show(View)
      const alert = wrapper.get(`[data-testid="${area}-error"]`)
      expect(alert.text()).toContain(sentence)
      expect(alert.text()).not.toContain(rawText)
      wrapper.unmount()
      wrapper = null
    }
  })
})
