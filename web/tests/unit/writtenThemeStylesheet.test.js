// The page starts with the themes' stylesheet the build wrote, which is the framework's own text for
// the starting theme, and the framework takes the stylesheet over on the first theme change.
import { mount } from '@vue/test-utils'
import { defineComponent, h, nextTick } from 'vue'
import { createVuetify } from 'vuetify'
import { beforeEach, describe, expect, it } from 'vitest'
import { createAppVuetify } from '../../src/plugins/vuetify.js'
import { startWithWrittenThemeStylesheet } from '../../src/plugins/writtenThemeStylesheet.js'
import { DARK_THEME, LIGHT_THEME, THEMES } from '../../src/modules/theme/themes.js'

const Page = defineComponent({ render: () => h('div') })
const stylesheet = () => document.getElementById('vuetify-theme-stylesheet')?.innerHTML
// What the framework itself writes when started in `name`.
const workedOut = (name) => createVuetify({ theme: { defaultTheme: name, themes: THEMES } }).theme.styles.value

beforeEach(() => document.getElementById('vuetify-theme-stylesheet')?.remove())

describe('written theme stylesheet', () => {
  it.each([
    [LIGHT_THEME, DARK_THEME],
    [DARK_THEME, LIGHT_THEME],
  ])('starts in %s with the framework’s own text and follows a change to %s', async (first, next) => {
    const vuetify = createAppVuetify({ defaultTheme: first })
    const wrapper = mount(Page, { global: { plugins: [vuetify] } })
    expect(stylesheet()).toBe(workedOut(first))
    vuetify.theme.change(next)
    await nextTick()
    expect(stylesheet()).toBe(workedOut(next))
    wrapper.unmount()
  })

  it('writes the given text for the starting theme and leaves a theme without one to the framework', async () => {
    const written = startWithWrittenThemeStylesheet(createVuetify({ theme: { defaultTheme: LIGHT_THEME, themes: THEMES } }), {
      [LIGHT_THEME]: '/* written */',
    })
    const wrapper = mount(Page, { global: { plugins: [written] } })
    expect(stylesheet()).toBe('/* written */')
    // A change of a theme's colours is the framework's to write, as is a theme with no text.
    written.theme.themes.value[LIGHT_THEME].colors.primary = '#123456'
    await nextTick()
    expect(stylesheet()).toContain('--v-theme-primary: 18,52,86')
    wrapper.unmount()

    const unwritten = startWithWrittenThemeStylesheet(createVuetify({ theme: { defaultTheme: DARK_THEME, themes: THEMES } }), {})
    mount(Page, { global: { plugins: [unwritten] } }).unmount()
    expect(stylesheet()).toBe(workedOut(DARK_THEME))
  })
})
