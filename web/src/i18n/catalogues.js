// The message catalogues. Each locale has one base file (catalogues/<locale>.json) and may have one
// file per screen area (catalogues/<area>/<locale>.json); the area files are merged into the base,
// so areas are kept apart and grow without touching each other. en-GB is the reference every other
// catalogue mirrors and the fallback of every lookup, so it is part of the application script; any
// other locale is fetched, in one piece of its own (see the build's chunk groups), only when chosen.
const referenceBase = import.meta.glob('./catalogues/en-GB.json', { eager: true, import: 'default' })
const referenceAreas = import.meta.glob('./catalogues/*/en-GB.json', { eager: true, import: 'default' })
const otherBases = import.meta.glob(['./catalogues/*.json', '!./catalogues/en-GB.json'], { import: 'default' })
const otherAreas = import.meta.glob(['./catalogues/*/*.json', '!./catalogues/*/en-GB.json'], { import: 'default' })

export const REFERENCE_LOCALE = 'en-GB'

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)

/** Merges `extra` into `target` key by key; a text given twice is a mistake in the files. */
export function mergeCatalogue(target, extra, where = '') {
  for (const [key, value] of Object.entries(extra)) {
    const path = where ? `${where}.${key}` : key
    if (isRecord(value) && isRecord(target[key])) mergeCatalogue(target[key], value, path)
    else if (key in target) throw new Error(`catalogue key "${path}" is defined twice`)
    else target[key] = value
  }
  return target
}

const localeOf = (path) => path.slice(path.lastIndexOf('/') + 1, -'.json'.length)

// The base first, then the areas in a fixed order; the files' own objects are never changed, so a
// catalogue can be built again from them.
function assemble(base, areas) {
  const catalogue = structuredClone(base ?? {})
  for (const [, messages] of [...areas].sort(([a], [b]) => a.localeCompare(b))) {
    mergeCatalogue(catalogue, structuredClone(messages), '')
  }
  return catalogue
}

const filesOf = (files, locale) => Object.entries(files).filter(([path]) => localeOf(path) === locale)

/** The en-GB catalogue, built from the files bundled with the script. */
export const REFERENCE_CATALOGUE = assemble(Object.values(referenceBase)[0], Object.entries(referenceAreas))

/** Every locale that has a catalogue file. */
export const CATALOGUE_LOCALES = [
  ...new Set([REFERENCE_LOCALE, ...[...Object.keys(otherBases), ...Object.keys(otherAreas)].map(localeOf)]),
]

const loading = new Map()

/** The whole catalogue of one locale, its files fetched once; en-GB answers at once. */
export function loadCatalogue(locale) {
  if (locale === REFERENCE_LOCALE) return Promise.resolve(REFERENCE_CATALOGUE)
  if (!CATALOGUE_LOCALES.includes(locale)) return Promise.reject(new Error(`no catalogue for locale "${locale}"`))
  if (!loading.has(locale)) {
    const load = async () => {
      const [base] = await Promise.all(filesOf(otherBases, locale).map(([, read]) => read()))
      const areas = await Promise.all(filesOf(otherAreas, locale).map(async ([path, read]) => [path, await read()]))
      return assemble(base, areas)
    }
    const pending = load()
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
