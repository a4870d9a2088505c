// The message catalogues, built into the application script. Each locale has one base file
// (catalogues/<locale>.json) and may have one file per screen area (catalogues/<area>/<locale>.json);
// the area files are merged into the base, so areas are kept apart and grow without touching each
// other. en-GB is the reference every other catalogue mirrors.
const baseFiles = import.meta.glob('./catalogues/*.json', { eager: true, import: 'default' })
const areaFiles = import.meta.glob('./catalogues/*/*.json', { eager: true, import: 'default' })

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

function buildCatalogues() {
  const catalogues = {}
  for (const [path, messages] of Object.entries(baseFiles)) {
    catalogues[localeOf(path)] = structuredClone(messages)
  }
  for (const path of Object.keys(areaFiles).sort()) {
    const locale = localeOf(path)
    catalogues[locale] ??= {}
    mergeCatalogue(catalogues[locale], structuredClone(areaFiles[path]), '')
  }
  return catalogues
}

export const CATALOGUES = buildCatalogues()
