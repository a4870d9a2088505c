// The page's internationalisation instance (composition mode) and the lookups every module uses.
// Only en-GB, the fallback of every lookup, comes with the script; the chosen locale's catalogue is
// fetched when it is first needed (see catalogues.js).
import { watch } from 'vue'
import { createI18n } from 'vue-i18n'
import { useSettings } from '../modules/settings/index.js'
import { loadFrameworkMessages } from '../plugins/frameworkLocales.js'
import { REFERENCE_CATALOGUE, loadCatalogue } from './catalogues.js'
import { DEFAULT_LOCALE, detectLocale, isSupportedLocale } from './locales.js'
import { useShippedTexts } from './shippedTexts.js'

export * from './locales.js'

export function createAppI18n(locale = detectLocale()) {
  useShippedTexts()
  return createI18n({
    legacy: false,
    globalInjection: true,
    locale,
    fallbackLocale: DEFAULT_LOCALE,
    messages: { [DEFAULT_LOCALE]: REFERENCE_CATALOGUE },
    // A key missing in a locale falls back to en-GB by design; that is not worth a console line.
    missingWarn: false,
    fallbackWarn: false,
  })
}

const startLocale = detectLocale()
export const i18n = createAppI18n(startLocale)

export const t = (...args) => i18n.global.t(...args)
export const tm = (key) => i18n.global.tm(key)
export const rt = (...args) => i18n.global.rt(...args)

/** The current locale code, observable (i18n.global.locale is a ref in composition mode). */
export const currentLocale = i18n.global.locale

/**
 * Fetches a locale's catalogue into the instance once, and the component framework's texts in its
 * language beside it, so both are there when the locale is switched to; later calls answer at once.
 */
export async function loadLocaleMessages(code) {
  if (i18n.global.availableLocales.includes(code)) return
  const [messages] = await Promise.all([loadCatalogue(code), loadFrameworkMessages(code)])
  if (!i18n.global.availableLocales.includes(code)) i18n.global.setLocaleMessage(code, messages)
}

/**
 * The locale the page starts in: the one the user chose, as the program's settings table keeps it,
 * else the detected one. The table's answer is waited for because the local-storage mirror that
 * detectLocale reads belongs to one browser: another host or a fresh browser profile has not seen
 * the choice, and would otherwise start in its own language (and, by it, in other units).
 */
async function chosenStartLocale() {
  const settings = useSettings()
  await new Promise((resolve) => settings.whenReady(resolve))
  const stored = settings.get('locale')
  return isSupportedLocale(stored) ? stored : startLocale
}

/**
 * Settles once the starting locale is chosen and its texts are in (the page mounts after it). A
 * catalogue that cannot be read leaves the page in en-GB rather than without a first screen.
 */
export const localeReady = chosenStartLocale().then(async (code) => {
  try {
    await loadLocaleMessages(code)
    i18n.global.locale.value = code
  } catch (error) {
    console.error(`[i18n] the ${code} catalogue could not be loaded; using ${DEFAULT_LOCALE}:`, error)
    i18n.global.locale.value = DEFAULT_LOCALE
  }
  // Before the root is mounted: the document's language decides its fonts, and changed after the
  // first screen was laid out it would have the whole screen styled and laid out a second time.
  showLanguage(i18n.global.locale.value)
})

function showLanguage(code) {
  if (typeof document !== 'undefined') document.documentElement.lang = code
}

let latestChoice = 0

// Shows a supported locale once its texts are in; false when a later choice came meanwhile.
async function switchTo(code) {
  const choice = ++latestChoice
  await loadLocaleMessages(code)
  if (choice !== latestChoice) return false
  i18n.global.locale.value = code
  showLanguage(code)
  return true
}

/** Switches to a supported locale once its texts are in; of quick successive choices the last wins. */
export async function setLocale(code) {
  if (!isSupportedLocale(code)) return
  if (!(await switchTo(code))) return
  // Read back at every page's start, from the settings table (chosenStartLocale), and by every
  // page open meanwhile (followStoredLocale).
  return useSettings().set('locale', code)
}

/**
 * A page left open follows a language stored elsewhere (chosen on another page, or brought back by
 * a restored database), as it would at its next start; what it follows it does not store again.
 */
async function followStoredLocale(code) {
  if (!isSupportedLocale(code) || code === i18n.global.locale.value) return
  try {
    await switchTo(code)
  } catch (error) {
    console.error(`[i18n] the ${code} catalogue could not be loaded; staying in ${i18n.global.locale.value}:`, error)
  }
}

localeReady.then(() => watch(() => useSettings().get('locale'), followStoredLocale))
