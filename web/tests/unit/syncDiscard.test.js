// Discard in the pending-sync details: the confirmation stays open and busy while the event is
// discarded and the list reloaded, closes after both, and says a failure inside itself.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick, ref } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import SyncDetailsDialog from '../../src/components/sync/SyncDetailsDialog.vue'

const world = vi.hoisted(() => ({ steps: [], discard: null, outbox: null }))
vi.mock('../../src/modules/inventory/index.js', () => ({
  retryAllOutbox: vi.fn(async () => {}),
  useInventory: () => ({
    outbox: world.outbox,
    waitReasons: ref(new Map()),
    retryEvent: vi.fn(async () => {}),
    refreshLocal: vi.fn(async () => {
      world.steps.push('reload')
      world.outbox.value = []
    }),
  }),
}))
vi.mock('../../src/native/inventory.js', () => ({
  outboxDiscardOne: (uuid) => {
    world.steps.push(`discard ${uuid}`)
    return new Promise((resolve, reject) => (world.discard = { resolve, reject }))
  },
}))

let wrapper = null
afterEach(() => wrapper?.unmount())
async function flush() {
  for (let i = 0; i < 6; i++) await nextTick()
  await new Promise((resolve) => setTimeout(resolve, 0))
}
const confirmationOpen = () => wrapper.findAllComponents({ name: 'VDialog' })[1].props('modelValue')

async function openConfirmation() {
  world.steps = []
  world.outbox = ref([{ event_uuid: 'ev-1', event_type: 'receive', created_at: Date.now(), attempts: 0, last_error: null, payload: '{}' }])
  wrapper = mount(SyncDetailsDialog, { attachTo: document.body, props: { modelValue: true }, global: { plugins: [createVuetify({ components, directives }), i18n] } })
  await flush()
  document.querySelector('[data-testid="sync-discard"]').click()
  await flush()
  document.querySelector('[data-testid="sync-discard-confirm-action"]').click()
  await flush()
}

describe('SyncDetailsDialog discard', () => {
  it('discards, then reloads, then closes the confirmation, busy meanwhile', async () => {
    await openConfirmation()
    expect(world.steps).toEqual(['discard ev-1'])
    expect(confirmationOpen()).toBe(true)
    expect(document.querySelector('[data-testid="sync-discard-confirm-action"]').classList).toContain('v-btn--loading')
    world.discard.resolve(null)
    await flush()
    expect(world.steps).toEqual(['discard ev-1', 'reload'])
    expect(confirmationOpen()).toBe(false)
  })

  it('a failure stays in the confirmation as a sentence, and the list is left as it was', async () => {
    await openConfirmation()
    world.discard.reject(new Error('discarding outbox event'))
    await flush()
    expect(world.steps).toEqual(['discard ev-1'])
    expect(document.querySelector('[data-testid="sync-discard-error"]').textContent).toContain('Something went wrong while syncing (discarding outbox event).')
    expect(world.outbox.value).toHaveLength(1)
    expect(confirmationOpen()).toBe(true)
  })
})
