// The page's internationalisation instance (composition mode) and the lookups every module uses.
import { createI18n } from 'vue-i18n'
import { useSettings } from '../modules/settings/index.js'
import { CATALOGUES } from './catalogues.js'
import { DEFAULT_LOCALE, detectLocale, isSupportedLocale } from './locales.js'

export * from './locales.js'

export function createAppI18n(locale = detectLocale()) {
  return createI18n({
    legacy: false,
    globalInjection: true,
    locale,
    fallbackLocale: DEFAULT_LOCALE,
    messages: CATALOGUES,
    // A key missing in a locale falls back to en-GB by design; that is not worth a console line.
    missingWarn: false,
    fallbackWarn: false,
  })
}

export const i18n = createAppI18n()

export const t = (...args) => i18n.global.t(...args)
export const tm = (key) => i18n.global.tm(key)
export const rt = (...args) => i18n.global.rt(...args)

/** The current locale code, observable (i18n.global.locale is a ref in composition mode). */
export const currentLocale = i18n.global.locale

export function setLocale(code) {
  if (!isSupportedLocale(code)) return
  i18n.global.locale.value = code
  if (typeof document !== 'undefined') document.documentElement.lang = code
  // Read back through the local-storage mirror by detectLocale at the next start.
  return useSettings().set('locale', code)
}
