// The component framework's own texts (a clear button's name, the date picker's months and
// buttons, the pager's words) in each language of the catalogues, under the catalogues' codes, so
// its dates are formatted for the same region as the page's. English comes with the framework; any
// other language is fetched beside the chosen locale's catalogue (i18n/index.js waits for both), so
// a first screen in English carries none of the others.
import en from 'vuetify/lib/locale/en.js'

const BY_LANGUAGE = {
  de: () => import('vuetify/lib/locale/de.js'),
  el: () => import('vuetify/lib/locale/el.js'),
  es: () => import('vuetify/lib/locale/es.js'),
  et: () => import('vuetify/lib/locale/et.js'),
  fi: () => import('vuetify/lib/locale/fi.js'),
  fr: () => import('vuetify/lib/locale/fr.js'),
  it: () => import('vuetify/lib/locale/it.js'),
  ja: () => import('vuetify/lib/locale/ja.js'),
  lt: () => import('vuetify/lib/locale/lt.js'),
  lv: () => import('vuetify/lib/locale/lv.js'),
  nl: () => import('vuetify/lib/locale/nl.js'),
  pt: () => import('vuetify/lib/locale/pt.js'),
  sk: () => import('vuetify/lib/locale/sk.js'),
  sl: () => import('vuetify/lib/locale/sl.js'),
}

const loaded = new Map()

const languageOf = (code) => String(code).split('-')[0]

/** The framework's texts for locale `code` once fetched (English ones at once), else null. */
export function frameworkMessagesOf(code) {
  const language = languageOf(code)
  if (!Object.hasOwn(BY_LANGUAGE, language)) return en
  return loaded.get(language) ?? null
}

/**
 * Fetches the framework's texts for locale `code` once. Never rejects: texts that cannot be read
 * leave the framework's words in English, as they are for a language it does not know.
 */
export async function loadFrameworkMessages(code) {
  const language = languageOf(code)
  if (!Object.hasOwn(BY_LANGUAGE, language)) return en
  if (!loaded.has(language)) {
    try {
      loaded.set(language, (await BY_LANGUAGE[language]()).default)
    } catch (error) {
      console.error(`[i18n] the framework's ${language} texts could not be loaded; using English:`, error)
      return en
    }
  }
  return loaded.get(language)
}
