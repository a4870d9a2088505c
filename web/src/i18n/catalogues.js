// The message catalogues. Each locale has one base file (catalogues/<locale>.json) and may have one
// file per screen area (catalogues/<area>/<locale>.json), so areas are kept apart and grow without
// touching each other. The build joins a locale's files into one catalogue (vite/catalogueAssembly.js:
// a base file imported with "?catalogue"), so the page starts with each catalogue whole. en-GB is
// the reference every other catalogue mirrors and the fallback of every lookup, so it is part of
// the application script; any other locale is fetched, in one piece of its own (see the build's
// chunk groups), only when chosen. Another English catalogue arrives as its texts that differ from
// en-GB (mergeCatalogue.js) and is whole once loaded.
import referenceCatalogue from './catalogues/en-GB.json?catalogue'
import { REFERENCE_LOCALE, overlayCatalogue, shippedAsDifferences } from './mergeCatalogue.js'

const otherCatalogues = import.meta.glob(['./catalogues/*.json', '!./catalogues/en-GB.json'], {
  query: '?catalogue',
  import: 'default',
})

export { REFERENCE_LOCALE }

const localeOf = (path) => path.slice(path.lastIndexOf('/') + 1, -'.json'.length)

const loaders = Object.fromEntries(Object.entries(otherCatalogues).map(([path, read]) => [localeOf(path), read]))

/** The en-GB catalogue, bundled with the script. */
export const REFERENCE_CATALOGUE = referenceCatalogue

/** Every locale that has a catalogue file. */
export const CATALOGUE_LOCALES = [REFERENCE_LOCALE, ...Object.keys(loaders)]

const loading = new Map()

/** The whole catalogue of one locale, fetched once; en-GB answers at once. */
export function loadCatalogue(locale) {
  if (locale === REFERENCE_LOCALE) return Promise.resolve(REFERENCE_CATALOGUE)
  if (!Object.hasOwn(loaders, locale)) return Promise.reject(new Error(`no catalogue for locale "${locale}"`))
  if (!loading.has(locale)) {
    const read = loaders[locale]()
    const pending = shippedAsDifferences(locale) ? read.then((differences) => overlayCatalogue(REFERENCE_CATALOGUE, differences)) : read
    // A failed fetch may be tried again by the next choice of the locale.
    pending.catch(() => loading.delete(locale))
    loading.set(locale, pending)
  }
  return loading.get(locale)
}

/** Every catalogue by locale (for checks over all of them; the page itself never needs this). */
export async function loadAllCatalogues() {
  const entries = await Promise.all(CATALOGUE_LOCALES.map(async (code) => [code, await loadCatalogue(code)]))
  return Object.fromEntries(entries)
}
