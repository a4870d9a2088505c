// The supported locales in the order every locale list shows them, and how the starting locale is
// chosen before the settings store has heard from the native side.

export const DEFAULT_LOCALE = 'en-GB'
export const LOCALE_STORAGE_KEY = 'didadir.locale'

export const SUPPORTED_LOCALES = [
  { code: 'en-GB', nativeName: 'English (UK)', englishName: 'English (UK)', flag: '🇬🇧' },
  { code: 'en-US', nativeName: 'English (US)', englishName: 'English (US)', flag: '🇺🇸' },
  { code: 'de-DE', nativeName: 'Deutsch', englishName: 'German', flag: '🇩🇪' },
  { code: 'it-IT', nativeName: 'Italiano', englishName: 'Italian', flag: '🇮🇹' },
  { code: 'fr-FR', nativeName: 'Français', englishName: 'French', flag: '🇫🇷' },
  { code: 'es-ES', nativeName: 'Español (España)', englishName: 'Spanish (Spain)', flag: '🇪🇸' },
  { code: 'es-419', nativeName: 'Español (Latinoamérica)', englishName: 'Spanish (Latin America)', flag: '🌎' },
  { code: 'pt-BR', nativeName: 'Português (Brasil)', englishName: 'Portuguese (Brazil)', flag: '🇧🇷' },
  { code: 'ja-JP', nativeName: '日本語', englishName: 'Japanese', flag: '🇯🇵' },
  { code: 'nl-NL', nativeName: 'Nederlands', englishName: 'Dutch', flag: '🇳🇱' },
  { code: 'el-GR', nativeName: 'Ελληνικά', englishName: 'Greek', flag: '🇬🇷' },
  { code: 'fi-FI', nativeName: 'Suomi', englishName: 'Finnish', flag: '🇫🇮' },
  { code: 'et-EE', nativeName: 'Eesti', englishName: 'Estonian', flag: '🇪🇪' },
  { code: 'lv-LV', nativeName: 'Latviešu', englishName: 'Latvian', flag: '🇱🇻' },
  { code: 'lt-LT', nativeName: 'Lietuvių', englishName: 'Lithuanian', flag: '🇱🇹' },
  { code: 'sk-SK', nativeName: 'Slovenčina', englishName: 'Slovak', flag: '🇸🇰' },
  { code: 'sl-SI', nativeName: 'Slovenščina', englishName: 'Slovenian', flag: '🇸🇮' },
  { code: 'pt-PT', nativeName: 'Português (Portugal)', englishName: 'Portuguese (Portugal)', flag: '🇵🇹' },
]

export const LOCALE_CODES = SUPPORTED_LOCALES.map((l) => l.code)

// A browser language that is not itself supported falls back to its language prefix.
export const PREFIX_LOCALES = {
  en: 'en-GB',
  de: 'de-DE',
  it: 'it-IT',
  fr: 'fr-FR',
  es: 'es-419',
  pt: 'pt-BR',
  ja: 'ja-JP',
  nl: 'nl-NL',
  el: 'el-GR',
  fi: 'fi-FI',
  et: 'et-EE',
  lv: 'lv-LV',
  lt: 'lt-LT',
  sk: 'sk-SK',
  sl: 'sl-SI',
}

export function isSupportedLocale(code) {
  return typeof code === 'string' && LOCALE_CODES.includes(code)
}

function byPrefix(language) {
  if (typeof language !== 'string') return null
  const prefix = language.split('-')[0]
  return Object.prototype.hasOwnProperty.call(PREFIX_LOCALES, prefix) ? PREFIX_LOCALES[prefix] : null
}

/**
 * Chooses the starting locale from the stored choice, the browser language and the browser's
 * preferred languages. Exact matches are case-sensitive ("en-us" is not "en-US").
 */
export function pickLocale({ stored = null, language = null, languages = [] } = {}) {
  if (isSupportedLocale(stored)) return stored
  if (isSupportedLocale(language)) return language
  const fromPrefix = byPrefix(language)
  if (fromPrefix) return fromPrefix
  for (const candidate of languages ?? []) {
    if (isSupportedLocale(candidate)) return candidate
    const mapped = byPrefix(candidate)
    if (mapped) return mapped
  }
  return DEFAULT_LOCALE
}

/** pickLocale over this page's local storage and browser languages. */
export function detectLocale() {
  let stored = null
  try {
    stored = globalThis.localStorage?.getItem(LOCALE_STORAGE_KEY) ?? null
  } catch {
    stored = null
  }
  const nav = globalThis.navigator
  return pickLocale({ stored, language: nav?.language ?? null, languages: nav?.languages ?? [] })
}
