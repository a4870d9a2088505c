// The scheduling dialog writes one series per press of Schedule: a second press while the first
// series is still being written (Enter held or pressed twice on the focused button) does nothing.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick, ref } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import ScheduleRoastDialog from '../../src/components/schedule/ScheduleRoastDialog.vue'

const world = vi.hoisted(() => ({ posts: [], answers: [], batch: 0 }))

vi.mock('../../src/modules/schedule/neighbours.js', () => ({
  useGreenLots: () => ({
    lots: ref([{ lot_id: 31, local_uuid: null, mirror_local_uuid: 'm-31', bean_name: 'Kenya AA', lot_number: 'K-31', available_kg: 50, coffee_code: 'KE' }]),
    isLoading: ref(false),
    refresh: vi.fn(async () => {}),
    reloadLocal: vi.fn(async () => {}),
  }),
  useMachines: () => ({ active: ref([]) }),
  useTeam: () => ({ active: ref([]) }),
  useCoffeeProfiles: () => ({ profiles: ref([]), refresh: vi.fn(async () => {}) }),
  plannerSettings: () => ({ settings: ref({}) }),
}))
vi.mock('../../src/modules/schedule/index.js', async () => ({
  planBatchTimes: (await import('../../src/modules/schedule/planBatchTimes.js')).planBatchTimes,
  refreshLocalSchedules: vi.fn(async () => {}),
  useBatchNumber: () => ({ nextBatchNumber: async () => `KE-${String(++world.batch).padStart(2, '0')}` }),
}))
vi.mock('../../src/modules/cloud/index.js', () => ({
  useCloudApi: () => ({
    request: (path, init) => {
      world.posts.push(JSON.parse(init.body))
      // Each write waits until the test answers it.
      return new Promise((resolve) => world.answers.push(() => resolve({ ok: true, data: { id: 900 } })))
    },
  }),
}))
vi.mock('../../src/modules/connection/index.js', () => ({ useConnection: () => ({ isConnected: ref(true) }) }))

let wrapper = null
afterEach(() => wrapper?.unmount())
async function flush() {
  for (let i = 0; i < 6; i++) await nextTick()
  await new Promise((resolve) => setTimeout(resolve, 0))
}

describe('ScheduleRoastDialog', () => {
  it('a second press of Schedule while the cloud is still writing starts no second series', async () => {
    wrapper = mount(ScheduleRoastDialog, { attachTo: document.body, props: { modelValue: true }, global: { plugins: [createVuetify({ components, directives }), i18n] } })
    await flush()
    wrapper.findAllComponents({ name: 'VSelect' })[0].vm.$emit('update:modelValue', 31)
    await flush()
    const weight = document.querySelector('[data-testid="allocation-weight"] input')
    weight.value = '5'
    weight.dispatchEvent(new Event('input'))
    await flush()
    const button = document.querySelector('[data-testid="schedule-roast"]')
    expect(button.disabled).toBe(false)
    button.click()
    await flush()
    expect(world.posts).toHaveLength(1)
    button.click()
    await flush()
    while (world.answers.length) world.answers.shift()()
    await flush()
    expect(world.posts).toHaveLength(1)
    expect(world.batch).toBe(1)
    expect(wrapper.emitted('created')).toHaveLength(1)
  })
})
