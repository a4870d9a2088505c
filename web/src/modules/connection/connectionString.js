// The connection string pairs this installation with a cloud account:
//   quillmor://<token>@<host>[/]
// The token carries the cloud's live-token prefix; the host may carry a port but no path and no
// user part. Matching is case-sensitive, the scheme included.

export const CONNECTION_SCHEME = 'quillmor://'

// Must equal the prefix the cloud puts on the connection tokens it issues.
export const LIVE_TOKEN_PREFIX = 'qmr_live_'

const escapeForPattern = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')

const CONNECTION_PATTERN = new RegExp(
  `^${escapeForPattern(CONNECTION_SCHEME)}(${escapeForPattern(LIVE_TOKEN_PREFIX)}[A-Za-z0-9_-]+)@([A-Za-z0-9.:-]+)/?$`,
)

/** { token, host } of a pasted connection string (spaces and line breaks around it ignored), or null. */
export function parseConnectionString(text) {
  if (typeof text !== 'string') return null
  const match = CONNECTION_PATTERN.exec(text.trim())
  return match ? { token: match[1], host: match[2] } : null
}

const TOKEN_PATTERN = new RegExp(`^${escapeForPattern(LIVE_TOKEN_PREFIX)}[A-Za-z0-9_-]+$`)
const HOST_PATTERN = /^[A-Za-z0-9.:-]+\/?$/

/**
 * What is wrong with a pasted connection string, as the part to fix: "scheme", "token" or "host";
 * null for an empty text and for one that parses.
 */
export function connectionStringProblem(text) {
  const trimmed = typeof text === 'string' ? text.trim() : ''
  if (trimmed === '' || parseConnectionString(trimmed)) return null
  if (!trimmed.startsWith(CONNECTION_SCHEME)) return 'scheme'
  const rest = trimmed.slice(CONNECTION_SCHEME.length)
  const at = rest.lastIndexOf('@')
  if (at < 0 || !TOKEN_PATTERN.test(rest.slice(0, at))) return 'token'
  return HOST_PATTERN.test(rest.slice(at + 1)) ? 'token' : 'host'
}
