// How a locale's area files join its base file: key by key, and a text given twice is a mistake in
// the files. Shared by the page and by the build, which joins the files before the page loads.
// Also how another English catalogue travels: as its texts that differ from the reference's, laid
// over the reference when loaded.

/** The catalogue every other one mirrors, and the fallback of every lookup. */
export const REFERENCE_LOCALE = 'en-GB'

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)
// A built page's text with placeholders is its syntax tree (a record with a numeric type "t"), which
// is one text, not a section of the catalogue.
const isSection = (value) => isRecord(value) && typeof value.t !== 'number'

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

/**
 * One locale's whole catalogue: its base, then its areas (pairs of [file path, messages]) in the
 * order of their paths. Neither the base nor an area object is changed.
 */
export function assembleCatalogue(base, areas) {
  const catalogue = structuredClone(base ?? {})
  for (const [, messages] of [...areas].sort(([a], [b]) => a.localeCompare(b))) {
    mergeCatalogue(catalogue, structuredClone(messages), '')
  }
  return catalogue
}

const languageOf = (locale) => String(locale).split('-')[0]

/**
 * Whether `locale`'s catalogue is shipped as its differences from the reference: another English
 * differs from en-GB in a few spellings only, so the rest would be a second copy of the reference,
 * which the page always has.
 */
export function shippedAsDifferences(locale) {
  return locale !== REFERENCE_LOCALE && languageOf(locale) === languageOf(REFERENCE_LOCALE)
}

/** The texts of `catalogue` that differ from `reference`'s (a list counts as one text), as a catalogue of their own. */
export function differencesFrom(reference, catalogue) {
  const differences = {}
  for (const [key, value] of Object.entries(catalogue)) {
    const base = reference?.[key]
    if (isRecord(value) && isRecord(base)) {
      const inner = differencesFrom(base, value)
      if (Object.keys(inner).length > 0) differences[key] = inner
    } else if (JSON.stringify(value) !== JSON.stringify(base)) differences[key] = value
  }
  return differences
}

/**
 * `reference` with `differences` laid over it. Only the records on the way to a changed text are
 * new; everything else is the reference's own, shared, and neither input is changed.
 */
export function overlayCatalogue(reference, differences) {
  const result = { ...reference }
  for (const [key, value] of Object.entries(differences)) {
    result[key] = isSection(value) && isSection(reference[key]) ? overlayCatalogue(reference[key], value) : value
  }
  return result
}
