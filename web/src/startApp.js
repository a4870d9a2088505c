// The page's start-up proper, imported by main.js once that has asked for the locale's catalogue.
// 1. Settings, the locale's catalogue and the first screen's script are asked for first (see there).
import { firstScreenReady, localeReady } from './startFirst.js'

import { createApp, watch } from 'vue'

import App from './App.vue'
import { i18n } from './i18n/index.js'
import { headStylesApplied } from './modules/headStyles.js'
import { installFocusReturn } from './modules/focusReturn.js'
import { installSelectAllOnFocus } from './modules/selectOnFocus.js'
import { expectedThemeName } from './modules/theme/index.js'
import { frameworkMessagesOf } from './plugins/frameworkLocales.js'
import { createAppVuetify } from './plugins/vuetify.js'

// 2. The component framework with the two themes and the shared component defaults, starting in
// the theme the root will apply. Components and directives come in with the templates that use
// them (the build's framework plugin).
const vuetify = createAppVuetify({ defaultTheme: expectedThemeName() })
// Its own texts and dates follow the page's language (a watcher for the page's whole life). A
// locale is switched to only once its texts are in, the framework's among them (i18n/index.js).
function followLocale(code) {
  const messages = frameworkMessagesOf(code)
  if (messages) vuetify.locale.messages.value[code] = messages
  vuetify.locale.current.value = code
}
watch(i18n.global.locale, followLocale, { immediate: true })

// 3. Focusing a text field selects its content, page-wide.
installSelectAllOnFocus(document)
// A closed dialog hands the keyboard focus back to the control that opened it, page-wide.
installFocusReturn(document)

// 4. The root with the catalogue and the component framework, once the chosen locale's texts and
// the first screen's piece are in, and the page is styled (the entry ran before its stylesheets
// had come): its first frame is that screen, laid out once, not an empty page before it.
Promise.all([localeReady, firstScreenReady, headStylesApplied()]).then(() => {
  followLocale(i18n.global.locale.value)
  createApp(App).use(i18n).use(vuetify).mount('#app')
})
