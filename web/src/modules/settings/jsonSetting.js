// Records kept as JSON texts in the settings store. A missing value, a text that is not JSON, or a
// value of the wrong shape reads as the caller's empty value, so a damaged setting never stops a
// screen from opening.

export function readJsonList(settings, key) {
  const value = parseJson(settings.get(key))
  return Array.isArray(value) ? value : []
}

export function readJsonObject(settings, key) {
  const value = parseJson(settings.get(key))
  return isPlainObject(value) ? value : null
}

export function writeJson(settings, key, value) {
  return settings.set(key, JSON.stringify(value))
}

export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

function parseJson(text) {
  if (typeof text !== 'string' || text === '') return null
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}
