import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { createVuetify } from 'vuetify'
import * as components from 'vuetify/components'
import * as directives from 'vuetify/directives'
import UpdateBanner from '../../src/components/frame/UpdateBanner.vue'
import { i18n } from '../../src/i18n/index.js'
import { checkForUpdate, openUpdateUrl } from '../../src/modules/updateCheck.js'

afterEach(() => {
  delete window.__QUILLMOR_IPC__
  vi.restoreAllMocks()
})

describe('update check', () => {
  it.each([
    [{ current: '1.1.34', latest: '1.1.34', updateAvailable: false, url: 'https://x.example/d', notes: null }, null],
    [
      { current: '1.1.34', latest: '1.2.0', updateAvailable: true, url: 'https://x.example/d', notes: 'Faster' },
      { latest: '1.2.0', url: 'https://x.example/d', notes: 'Faster' },
    ],
    [{ current: '1.1.34', latest: '1.2.0', updateAvailable: true, url: null, notes: null }, { latest: '1.2.0', url: '', notes: '' }],
  ])('the result %j gives the banner %j', async (result, banner) => {
    await expect(checkForUpdate(async () => result)).resolves.toEqual(banner)
  })

  it('a failed check shows no banner and says nothing', async () => {
    const warn = vi.spyOn(console, 'warn')
    const error = vi.spyOn(console, 'error')
    await expect(checkForUpdate(async () => Promise.reject('no route to host'))).resolves.toBeNull()
    expect(warn).not.toHaveBeenCalled()
    expect(error).not.toHaveBeenCalled()
  })
})

describe('opening the download address', () => {
  function opener() {
    const openUrl = vi.fn(async () => null)
    return { openUrl, loadOpener: vi.fn(async () => ({ openUrl })) }
  }

  it.each(['', '   ', null])('with no address (%j) nothing loads and nothing is logged', async (url) => {
    const { openUrl, loadOpener } = opener()
    const logger = { warn: vi.fn() }
    await openUpdateUrl(url, { loadOpener, logger })
    expect(loadOpener).not.toHaveBeenCalled()
    expect(openUrl).not.toHaveBeenCalled()
    expect(logger.warn).not.toHaveBeenCalled()
  })

  it.each([
    'http://updates.example/ruzazoz.dmg',
    'file:///etc/passwd',
    'javascript:alert(1)',
    'ruzazoz://install',
    'not a url',
  ])('refuses %j with a warning and opens nothing', async (url) => {
    const { openUrl, loadOpener } = opener()
    const logger = { warn: vi.fn() }
    await openUpdateUrl(url, { loadOpener, logger })
    expect(openUrl).not.toHaveBeenCalled()
    expect(logger.warn).toHaveBeenCalledWith('[app] open update url failed', expect.anything())
  })

  it('an opener failure is logged as a warning', async () => {
    const openUrl = vi.fn(async () => Promise.reject('scope denied'))
    const logger = { warn: vi.fn() }
    await openUpdateUrl('https://updates.example/d', { loadOpener: async () => ({ openUrl }), logger })
    expect(logger.warn).toHaveBeenCalledWith('[app] open update url failed', 'scope denied')
  })

  it("the banner's Download opens an https address through the shell's opener", async () => {
    const invoke = vi.fn(async () => null)
    window.__QUILLMOR_IPC__ = { invoke, listen: vi.fn() }
    const wrapper = mount(UpdateBanner, {
      props: { latest: '1.2.0', url: 'https://updates.example/ruzazoz-1.2.0.dmg' },
      global: { plugins: [createVuetify({ components, directives }), i18n] },
    })
    expect(wrapper.text()).toContain('Ruzazoz 1.2.0 is available.')
    await wrapper.get('[data-testid="update-download"]').trigger('click')
    await vi.waitFor(() => expect(invoke).toHaveBeenCalled(), { timeout: 10000 })
    expect(invoke.mock.calls).toEqual([
      ['plugin:opener|open_url', { url: 'https://updates.example/ruzazoz-1.2.0.dmg', with: undefined }],
    ])
    await wrapper.get('[data-testid="update-close"]').trigger('click')
    expect(wrapper.emitted('close')).toEqual([[]])
    wrapper.unmount()
  })
})
