// What the Preferences dialog loads and when: the planner on every opening, the audit log only when
// its section becomes the selected one, the backup lists whenever their section is shown; and
// number fields let go of the focus under the mouse wheel.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import PreferencesDialog from '../../src/components/preferences/PreferencesDialog.vue'
import { i18n } from '../../src/i18n/index.js'
import { setConnection } from '../support/fakeConnection.js'
import '../support/overlayGlobals.js'

const calls = vi.hoisted(() => ({ refresh: 0, auditLoads: [], backupRefreshes: 0 }))

vi.mock('../../src/modules/connection/index.js', async () => {
  const { fakeConnection: connection } = await import('../support/fakeConnection.js')
  return { useConnection: () => connection }
})
vi.mock('../../src/modules/planner/index.js', async (original) => {
  const real = await original()
  const settings = { value: real.defaultPlannerRecord() }
  return { ...real, useRoastPlannerSettings: () => ({ settings, refresh: async () => calls.refresh++, save: async () => {} }) }
})
vi.mock('../../src/modules/audit/index.js', async (original) => {
  const real = await original()
  const { ref } = await import('vue')
  const state = { rows: ref([]), meta: ref({ current_page: 1, last_page: 1 }), page: ref(1), eventType: ref(null), loading: ref(false) }
  return { ...real, useAuditLog: () => ({ ...state, load: async (n) => calls.auditLoads.push(n), setEventType: async () => {} }) }
})
vi.mock('../../src/modules/backups/index.js', async (original) => {
  const real = await original()
  const { ref } = await import('vue')
  const state = { backups: ref([]), resetLog: ref([]), outboxPending: ref(0), loading: ref(false), readFailed: ref(false), busy: ref(false), schedule: ref('daily'), autoBackupFailure: ref(null) }
  return { ...real, useBackups: () => ({ ...state, refresh: async () => calls.backupRefreshes++ }) }
})

let wrapper = null
async function flush() {
  for (let i = 0; i < 4; i++) await nextTick()
}
const click = async (selector) => {
  document.querySelector(selector).click()
  await flush()
}

beforeEach(() => {
  Object.assign(calls, { refresh: 0, auditLoads: [], backupRefreshes: 0 })
})
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
})

async function openDialog(props = {}) {
  wrapper = mount(PreferencesDialog, {
    props: { modelValue: true, initialSection: null, ...props },
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n] },
  })
  await flush()
}

async function reopen() {
  await wrapper.setProps({ modelValue: false })
  await wrapper.setProps({ modelValue: true })
  await flush()
}

describe('Preferences loads', () => {
  it('refreshes the planner on every opening, the audit log on selection only and the backups whenever shown', async () => {
    setConnection({ mode: 'connected', host: 'h.example' })
    await openDialog()
    expect(calls.refresh).toBe(1)
    await click('[data-testid="pref-section-audit"]')
    expect(calls.auditLoads).toEqual([1])
    await reopen()
    expect(calls.refresh).toBe(2)
    expect(calls.auditLoads).toEqual([1])

    await click('[data-testid="pref-section-data"]')
    expect(calls.backupRefreshes).toBe(1)
    // Shown again on reopening: the list is read again, so a snapshot taken meanwhile shows.
    await reopen()
    expect(calls.backupRefreshes).toBe(2)
    await click('[data-testid="pref-section-units"]')
    await click('[data-testid="pref-section-data"]')
    expect(calls.backupRefreshes).toBe(3)
  })

  it('selecting the audit log offline sends nothing and shows where it lives', async () => {
    setConnection({ mode: 'offline' })
    await openDialog({ initialSection: 'audit' })
    expect(calls.auditLoads).toEqual([])
    expect(document.querySelector('[data-testid="audit-offline"]').textContent).toContain('Connect to see the audit log')
  })

  it('a number field gives up the focus when the wheel turns over it', async () => {
    setConnection({ mode: 'offline' })
    await openDialog({ initialSection: 'roasting' })
    const field = document.querySelector('[data-threshold="autodetect.dryEndC"] input')
    field.focus()
    expect(document.activeElement).toBe(field)
    field.dispatchEvent(new WheelEvent('wheel', { bubbles: true, deltaY: 100 }))
    expect(document.activeElement).not.toBe(field)
  })
})
