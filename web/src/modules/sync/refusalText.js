// How a change the cloud refused is recorded in the outbox, so that the screens can read the
// cloud's own words back out of it (syncErrorText.js) whichever way the change was sent.

/** The code a change the bulk push refused is recorded under. */
export const BULK_REFUSED = 'refused'

// The text a refusal is recorded with: the client's code and message, and the cloud's own words
// for it when its answer gave some ("... has already been taken").
export function refusalText(error) {
  const base = `${error.code}: ${error.message}`
  const said = cloudMessageOf(error.body)
  return said ? `${base} — ${said}` : base
}

/**
 * A failed result of the bulk push ({ error, message }): recorded as a refusal whose words are the
 * cloud's message, the cloud's code kept beside them for the details, never as the sentence.
 */
export function bulkRefusalText(result) {
  const code = typeof result?.error === 'string' && result.error.trim() ? result.error.trim() : 'unknown'
  return refusalText({ code: BULK_REFUSED, message: code, body: { message: result?.message } })
}

const MAX_CLOUD_MESSAGE = 300

function cloudMessageOf(body) {
  if (body === null || typeof body !== 'object') return ''
  const parts = []
  if (typeof body.message === 'string' && body.message.trim()) parts.push(body.message.trim())
  if (body.errors !== null && typeof body.errors === 'object') {
    for (const value of Object.values(body.errors)) {
      for (const text of Array.isArray(value) ? value : [value]) {
        if (typeof text === 'string' && text.trim() && !parts.includes(text.trim())) parts.push(text.trim())
      }
    }
  }
  const joined = parts.join(' ')
  return joined.length > MAX_CLOUD_MESSAGE ? `${joined.slice(0, MAX_CLOUD_MESSAGE - 1)}…` : joined
}
