// Where cloud requests go. The bearer token rides on every request, so plain http is allowed only
// where the traffic never leaves this machine: the loopback names, each with an optional port, in
// any letter case (a host name has none: "LocalHost" is this machine as "localhost" is, and the
// account typed either way is one). Every other host, a .local or .test name included, gets https.

export const CLOUD_API_PREFIX = '/api/bridge/'

const LOOPBACK_HOST = /^(localhost|127\.0\.0\.1|\[::1\])(:\d+)?$/i

export function isLocalHost(host) {
  return typeof host === 'string' && LOOPBACK_HOST.test(host)
}

/** The scheme and host ("https://tenant.example:8443"), or the empty text for an empty host. */
export function cloudBaseUrl(host) {
  if (!host) return ''
  return `${isLocalHost(host) ? 'http' : 'https'}://${host}`
}

/**
 * An API path from its segments, each one encoded, so an id can never add a segment or a query:
 * cloudPath('schedules', 12, 'mark-weighed') → "/api/bridge/schedules/12/mark-weighed".
 */
export function cloudPath(...segments) {
  return CLOUD_API_PREFIX + segments.map((segment) => encodeURIComponent(String(segment))).join('/')
}
