// The component framework's instance: the two themes (dark by default) and the component defaults
// every screen shares.
import 'vuetify/styles'
import '@mdi/font/css/materialdesignicons.css'
import '../styles/readable.css'
import '../styles/tables.css'
import { createVuetify } from 'vuetify'
import en from 'vuetify/lib/locale/en.js'
import { aliases, mdi } from 'vuetify/iconsets/mdi'
import { DEFAULT_LOCALE } from '../i18n/locales.js'
import { DARK_THEME, THEMES } from '../modules/theme/themes.js'
import { CHOICE_LIST_PROPS } from './choiceListInView.js'
import { startWithWrittenThemeStylesheet } from './writtenThemeStylesheet.js'

export const COMPONENT_DEFAULTS = {
  VBtn: { variant: 'flat', rounded: 'lg', class: 'text-none btn-pro' },
  VTextField: { variant: 'outlined', density: 'comfortable' },
  VCard: { rounded: 'lg' },
  // A choice's list fades in where it grew from its field: the list draws only the items in view
  // and scrolls to the chosen one as it opens, and measured while scaled down a long list opened
  // far before its choice. The framework scrolls to the choice only once, which on a busy machine
  // can come before the list has its height; the list's own properties scroll it again once it has.
  VSelect: { transition: 'fade-transition', listProps: CHOICE_LIST_PROPS },
  VAutocomplete: { transition: 'fade-transition', listProps: CHOICE_LIST_PROPS },
}

/** The framework with the page's themes, starting in `defaultTheme`; `extra` adds to its options. */
export function createAppVuetify({ defaultTheme = DARK_THEME, ...extra } = {}) {
  const vuetify = createVuetify({
    theme: { defaultTheme, themes: THEMES },
    defaults: COMPONENT_DEFAULTS,
    icons: { defaultSet: 'mdi', aliases, sets: { mdi } },
    // English under the fallback's code; other languages join when chosen (frameworkLocales.js).
    locale: { locale: DEFAULT_LOCALE, fallback: DEFAULT_LOCALE, messages: { [DEFAULT_LOCALE]: en } },
    ...extra,
  })
  // The themes' stylesheet the page starts with was written by the build.
  return startWithWrittenThemeStylesheet(vuetify)
}
