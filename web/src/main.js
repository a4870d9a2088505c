import { createApp } from 'vue'

import App from './App.vue'
import { registerChartModules } from './chart/registerChartModules.js'
import { i18n } from './i18n/index.js'
import { installFocusReturn } from './modules/focusReturn.js'
import { installSelectAllOnFocus } from './modules/selectOnFocus.js'
import { useSettings } from './modules/settings/index.js'
import { createAppVuetify } from './plugins/vuetify.js'

// 1. Only the chart parts the page draws with.
registerChartModules()

// 2. Settings from the native table; the page does not wait: the local-storage mirror serves first.
useSettings()
  .loadAll()
  .catch((error) => console.error('[boot] settings hydration failed:', error))

// 3. The component framework with the two themes and the shared component defaults.
// Components and directives come in with the templates that use them (the build's framework plugin).
const vuetify = createAppVuetify()

// 4. Focusing a text field selects its content, page-wide.
installSelectAllOnFocus(document)
// A closed dialog hands the keyboard focus back to the control that opened it, page-wide.
installFocusReturn(document)

// 5. The root with the catalogue (made when its module loaded) and the component framework.
createApp(App).use(i18n).use(vuetify).mount('#app')
