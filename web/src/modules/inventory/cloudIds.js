// Cloud ids cross from stored payloads and cloud answers into request paths and the core's
// copy-back; only positive safe integers are ids. Anything else in a path could reach another
// record or another endpoint.

export function isCloudId(value) {
  return Number.isSafeInteger(value) && value > 0
}

/** The id itself, or an Error naming what was expected; the drain records the message. */
export function requireCloudId(value, what) {
  if (isCloudId(value)) return value
  throw new Error(`Invalid ${what}: ${JSON.stringify(value) ?? String(value)} is not a positive whole number`)
}

/** The cloud id of a write's answer data: its lot's id, else its own id, else null. */
export function cloudIdOfAnswer(data) {
  const lotId = data?.lot?.id
  if (isCloudId(lotId)) return lotId
  return isCloudId(data?.id) ? data.id : null
}
