// The first-connect choice says what went wrong in the user's language, and a clean overwrite says
// how many of the account's waiting changes it deletes before it deletes them.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import '../support/overlayGlobals.js'
import { i18n } from '../../src/i18n/index.js'
import { setConnection } from '../support/fakeConnection.js'
import ReconcileWizardDialog from '../../src/components/sync/ReconcileWizardDialog.vue'

const world = vi.hoisted(() => ({ pending: [], truncated: vi.fn(async () => null) }))
vi.mock('../../src/modules/connection/index.js', async () => {
  const { fakeConnection } = await import('../support/fakeConnection.js')
  return { useConnection: () => fakeConnection }
})
vi.mock('../../src/modules/cloud/index.js', () => ({
  useCloudApi: () => ({ request: async () => ({ ok: false, error: { code: 'server_error', message: 'HTTP 500', status: 500 } }) }),
}))
vi.mock('../../src/modules/inventory/index.js', () => ({ useInventory: () => ({ refresh: async () => {}, refreshLocal: async () => {} }) }))
vi.mock('../../src/native/inventory.js', () => ({
  outboxPending: async () => world.pending,
  truncateAll: world.truncated,
  outboxComplete: async () => null,
  outboxFail: async () => null,
}))

const event = (uuid, type, account) => ({ event_uuid: uuid, event_type: type, payload: JSON.stringify({ name: uuid }), local_uuid: null, account })
let wrapper = null
afterEach(() => wrapper?.unmount())

async function openWizard() {
  setConnection({ mode: 'connected', host: 'cloud.example', tenantName: 'Alpha', tenantId: '7' })
  wrapper = mount(ReconcileWizardDialog, {
    props: { modelValue: true },
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n] },
  })
  await flushPromises()
}
const byTestId = (id) => document.querySelector(`[data-testid="${id}"]`)

describe('first-connect choice', () => {
  it('a failed bulk push reads as a sentence, never as the client\'s code', async () => {
    world.pending = [event('e1', 'supplier.upsert', 'cloud.example#7')]
    await openWizard()
    byTestId('reconcile-sync').click()
    await vi.waitFor(() => expect(byTestId('reconcile-error')).not.toBeNull())
    expect(byTestId('reconcile-error').textContent.trim()).toBe("Quillmor couldn't process the request (HTTP 500). Ruzazoz will try again.")
  })

  it('an overwrite says how many of the account\'s own waiting changes it deletes, and only then deletes', async () => {
    world.pending = [
      event('e1', 'supplier.upsert', 'cloud.example#7'),
      event('e2', 'lot.writeoff', 'cloud.example#7'),
      event('e3', 'roast.complete', 'cloud.example#7'),
      event('e4', 'supplier.upsert', 'cloud.example#8'),
    ]
    await openWizard()
    byTestId('reconcile-overwrite').click()
    await vi.waitFor(() => expect(byTestId('reconcile-overwrite-count')).not.toBeNull())
    expect(byTestId('reconcile-overwrite-count').textContent).toContain('have not reached Quillmor yet: 2.')
    expect(world.truncated).not.toHaveBeenCalled()
    byTestId('reconcile-overwrite-confirm').click()
    await vi.waitFor(() => expect(world.truncated).toHaveBeenCalled())
  })
})
