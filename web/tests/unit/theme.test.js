import { describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h, nextTick } from 'vue'

// A media query list the test can flip, standing in for the system's colour-scheme preference.
function fakeDarkQuery(matches) {
  const listeners = new Set()
  return {
    matches,
    addEventListener: (_, fn) => listeners.add(fn),
    flip(next) {
      this.matches = next
      for (const fn of listeners) fn({ matches: next })
    },
  }
}

// `startExpected`: the framework starts in the theme the page expects, as the page's start-up does.
async function setup(storedMode, systemDark, { startExpected = false } = {}) {
  vi.resetModules()
  localStorage.clear()
  if (storedMode) localStorage.setItem('didadir.theme.mode', storedMode)
  const query = fakeDarkQuery(systemDark)
  vi.stubGlobal('matchMedia', () => query)
  const { expectedThemeName, useTheme } = await import('../../src/modules/theme/index.js')
  const { createAppVuetify } = await import('../../src/plugins/vuetify.js')
  const vuetify = createAppVuetify(startExpected ? { defaultTheme: expectedThemeName() } : {})
  const changes = vi.spyOn(vuetify.theme, 'change')
  let api
  const Probe = defineComponent({
    setup() {
      api = useTheme()
      return () => h('div')
    },
  })
  const wrapper = mount(Probe, { global: { plugins: [vuetify] } })
  await nextTick()
  return { api, query, vuetify, wrapper, changes, current: () => vuetify.theme.global.name.value }
}

describe('useTheme', () => {
  it('auto follows the system preference at once', async () => {
    const { api, query, current, wrapper } = await setup(null, true)
    expect(api.mode.value).toBe('auto')
    expect(current()).toBe('quillmorDark')
    query.flip(false)
    await nextTick()
    expect(api.isDark.value).toBe(false)
    expect(current()).toBe('quillmorLight')
    wrapper.unmount()
  })

  it('a stored mode is read at first use and setMode applies and stores a new one', async () => {
    const { api, current, wrapper } = await setup('light', true)
    expect(current()).toBe('quillmorLight')
    await api.setMode('dark')
    expect(current()).toBe('quillmorDark')
    expect(localStorage.getItem('didadir.theme.mode')).toBe('dark')
    wrapper.unmount()
  })

  it.each([
    ['nothing stored, a light system', null, false, 'quillmorLight'],
    ['nothing stored, a dark system', null, true, 'quillmorDark'],
    ['light stored, a dark system', 'light', true, 'quillmorLight'],
    ['dark stored, a light system', 'dark', false, 'quillmorDark'],
    ['auto stored, a light system', 'auto', false, 'quillmorLight'],
    ['an unknown mode stored, a dark system', 'sepia', true, 'quillmorDark'],
  ])('the framework starts in the theme the root then applies, and keeps it: %s', async (_, storedMode, systemDark, expected) => {
    const { api, vuetify, wrapper, changes } = await setup(storedMode, systemDark, { startExpected: true })
    expect(vuetify.theme.global.name.value).toBe(expected)
    expect(changes).not.toHaveBeenCalled()
    expect(api.isDark.value).toBe(expected === 'quillmorDark')
    wrapper.unmount()
  })

  it('the framework starts dark with the shared component defaults', async () => {
    const { COMPONENT_DEFAULTS } = await import('../../src/plugins/vuetify.js')
    expect(COMPONENT_DEFAULTS.VBtn).toEqual({ variant: 'flat', rounded: 'lg', class: 'text-none btn-pro' })
    const { vuetify, wrapper } = await setup('dark', false)
    expect(vuetify.theme.themes.value.quillmorLight.colors.secondary).toBe('#0e9994')
    expect(vuetify.theme.themes.value.quillmorDark.colors.background).toBe('#0c0c0c')
    wrapper.unmount()
  })
})
