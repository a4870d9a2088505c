import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import PreferencesDialog from '../../src/components/preferences/PreferencesDialog.vue'
import { PREFERENCE_SECTIONS } from '../../src/modules/preferenceSections.js'
import { i18n } from '../../src/i18n/index.js'
import { useAppMode } from '../../src/modules/appMode.js'
import { deferred } from '../support/fakeBridge.js'
import { fakeConnection, setConnection } from '../support/fakeConnection.js'
import '../support/overlayGlobals.js'

vi.mock('../../src/modules/connection/index.js', async () => {
  const { fakeConnection: connection } = await import('../support/fakeConnection.js')
  return { useConnection: () => connection }
})

const mounted = []

async function flush() {
  for (let i = 0; i < 4; i++) await nextTick()
}

async function openDialog(props = {}) {
  const wrapper = mount(PreferencesDialog, {
    props: { modelValue: true, initialSection: null, ...props },
    attachTo: document.body,
    global: { plugins: [createVuetify({ components, directives }), i18n] },
  })
  mounted.push(wrapper)
  await flush()
  return wrapper
}

const $ = (selector) => document.querySelector(selector)
const heading = () => $('[data-testid="preferences-pane"] h2').textContent.trim()
const selectedSection = () => $('[data-testid="preferences-dialog"]').getAttribute('data-section')

beforeEach(() => {
  setConnection()
  useAppMode().setAppMode('app')
})

afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
  document.body.innerHTML = ''
})

describe('PreferencesDialog', () => {
  it('shows the eleven sections in order, Appearance first, under the title Preferences', async () => {
    await openDialog()
    expect($('[data-testid="preferences-dialog"] .v-card-title').textContent).toContain('Preferences')
    const labels = PREFERENCE_SECTIONS.map((s) => $(`[data-testid="pref-section-${s.id}"]`).textContent.trim())
    expect(labels).toEqual([
      'Appearance', 'Units', 'Chart', 'Roasting', 'Machines', 'Team', 'Cloud', 'Audit log', 'Hardware', 'Data & Backups', 'About',
    ])
    expect(selectedSection()).toBe('appearance')
    expect(heading()).toBe('Appearance')
    expect($('[data-testid="preferences-pane"]').textContent).toContain('Theme')
  })

  it.each([
    ['team', 'team'],
    ['settings', 'appearance'],
  ])('opening at %j selects %j and hands the request back as null', async (requested, selected) => {
    const wrapper = await openDialog({ initialSection: requested })
    expect(selectedSection()).toBe(selected)
    expect(wrapper.emitted('update:initialSection')).toEqual([[null]])
  })

  it('a plain reopening keeps the section chosen last; a closed dialog takes no request', async () => {
    const wrapper = await openDialog({ modelValue: false })
    await wrapper.setProps({ initialSection: 'units' })
    expect(wrapper.emitted('update:initialSection')).toBeUndefined()
    await wrapper.setProps({ modelValue: true })
    await flush()
    expect(selectedSection()).toBe('units')
    await wrapper.setProps({ initialSection: null })
    $('[data-testid="pref-section-about"]').click()
    await flush()
    await wrapper.setProps({ modelValue: false })
    await wrapper.setProps({ modelValue: true })
    await flush()
    expect(selectedSection()).toBe('about')
  })

  it('About shows the product, the tagline and the version the root passes', async () => {
    await openDialog({ initialSection: 'about', version: '1.1.34' })
    const pane = $('[data-testid="preferences-pane"]').textContent
    expect(pane).toContain('Quillmor Ruzazoz')
    expect(pane).toContain('Connect your roaster to Quillmor')
    expect(pane).toContain('Version')
    expect($('[data-testid="app-version"]').textContent).toBe('1.1.34')
  })

  it('the close icon reports the dialog closed', async () => {
    const wrapper = await openDialog()
    $('[data-testid="preferences-dialog"] [aria-label="Close"]').click()
    expect(wrapper.emitted('update:modelValue')).toEqual([[false]])
  })
})

describe('Cloud section', () => {
  it.each([
    [{ mode: 'connected', host: 'acme.quillmor.example', tenantName: 'Acme Roasters' }, 'Connected to Quillmor', ['Roastery', 'Acme Roasters', 'Host', 'acme.quillmor.example', 'Disconnect']],
    [{ mode: 'connected', host: 'acme.quillmor.example' }, 'Connected to Quillmor', ['Host', 'acme.quillmor.example']],
    [{ mode: 'offline' }, 'Offline mode', ['Ruzazoz is running locally.', 'Connect to Quillmor']],
    [{ mode: 'auth' }, 'Not signed in', ['Sign in to Quillmor to sync roasts', 'Sign in to Quillmor']],
  ])('%j shows %j', async (state, title, texts) => {
    setConnection(state)
    await openDialog({ initialSection: 'cloud' })
    const pane = $('[data-testid="cloud-state"]')
    expect(pane.getAttribute('data-mode')).toBe(state.mode)
    expect(pane.textContent).toContain(title)
    for (const text of texts) expect(pane.textContent).toContain(text)
    if (!state.tenantName) expect(pane.textContent).not.toContain('Roastery')
    expect(pane.textContent).not.toContain('for this session only')
  })

  it('connected without a keyring, it says the connection lasts for this session only', async () => {
    setConnection({ mode: 'connected', host: 'acme.quillmor.example', tokenNotKept: true })
    await openDialog({ initialSection: 'cloud' })
    expect($('[data-testid="cloud-session-only"]').textContent).toContain('Connected for this session only')
  })

  it('Disconnect asks first; confirming waits for the sign-out, then shows the connect screen', async () => {
    setConnection({ mode: 'connected', host: 'h.example', tenantName: 'Acme' })
    const signedOut = deferred()
    fakeConnection.signOut.mockImplementationOnce(() => signedOut.promise)
    const wrapper = await openDialog({ initialSection: 'cloud' })
    $('[data-testid="cloud-disconnect"]').click()
    await flush()
    expect($('[data-testid="cloud-disconnect-dialog"]').textContent).toContain('Disconnect from Quillmor?')
    expect(fakeConnection.signOut).not.toHaveBeenCalled()

    $('[data-testid="cloud-disconnect-confirm"]').click()
    await flush()
    expect(fakeConnection.signOut).toHaveBeenCalledTimes(1)
    expect(useAppMode().appMode.value).toBe('app')
    expect(wrapper.emitted('update:modelValue')).toBeUndefined()

    signedOut.resolve()
    await flush()
    expect(useAppMode().appMode.value).toBe('auth')
    expect(wrapper.emitted('update:modelValue')).toEqual([[false]])
    const question = $('[data-testid="cloud-disconnect-dialog"]')?.closest('.v-overlay')
    expect(question?.classList.contains('v-overlay--active') ?? false).toBe(false)
  })

  it.each(['offline', 'auth'])('in %s the button starts the sign-out without waiting and leaves for the connect screen', async (mode) => {
    setConnection({ mode })
    fakeConnection.signOut.mockImplementationOnce(() => new Promise(() => {}))
    const wrapper = await openDialog({ initialSection: 'cloud' })
    $('[data-testid="cloud-connect"]').click()
    await flush()
    expect(fakeConnection.signOut).toHaveBeenCalledTimes(1)
    expect(useAppMode().appMode.value).toBe('auth')
    expect(wrapper.emitted('update:modelValue')).toEqual([[false]])
  })
})
