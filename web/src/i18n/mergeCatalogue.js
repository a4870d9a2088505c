// How a locale's area files join its base file: key by key, and a text given twice is a mistake in
// the files. Shared by the page and by the build, which joins the files before the page loads.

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
