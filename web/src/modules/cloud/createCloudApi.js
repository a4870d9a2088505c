// The one client of the cloud's REST API. Every outcome comes back as a result value that callers
// branch on; nothing is thrown and nothing is logged here (a caller may be polling).
//   { ok: true, data }  |  { ok: false, error: { code, message, status?, body? } }
import { readonly, ref, unref } from 'vue'
import { cloudBaseUrl, cloudPath } from './cloudUrl.js'

// A request that never answers would hold every single-flight caller behind it (the outbox drain,
// the catalogue pull) for good, so each one is ended after this long.
export const DEFAULT_TIMEOUT_MS = 30_000

const NO_CONNECTION_MESSAGE = 'Not connected to Quillmor.'
const TOKEN_REJECTED_MESSAGE = 'Token rejected.'
const INVALID_JSON_MESSAGE = 'Response was not valid JSON.'

function failure(code, message, extra = {}) {
  return { ok: false, error: { code, message, ...extra } }
}

// A failure of the exchange itself, as against a request the cloud refused on its merits.
function exchangeFailed(error) {
  if (error.code === 'server_error') return !(error.status >= 400 && error.status < 500)
  return ['network_error', 'invalid_token', 'invalid_response'].includes(error.code)
}

function parseJson(text) {
  try {
    return { parsed: true, value: JSON.parse(text) }
  } catch {
    return { parsed: false, value: null }
  }
}

function failureText(error) {
  if (error && typeof error.message === 'string' && error.message) return error.message
  return String(error)
}

function buildHeaders(callerHeaders, token, hasBody) {
  const headers = new Headers(callerHeaders ?? undefined)
  headers.set('Authorization', `Bearer ${token}`)
  headers.set('Accept', 'application/json')
  if (hasBody && !headers.has('Content-Type')) headers.set('Content-Type', 'application/json')
  return headers
}

// Ends the request at the deadline and follows the caller's own abort signal, if any.
function deadline(timeoutMs, callerSignal) {
  const controller = new AbortController()
  const state = { timedOut: false }
  const timer = setTimeout(() => {
    state.timedOut = true
    controller.abort()
  }, timeoutMs)
  const followCaller = () => controller.abort(callerSignal.reason)
  if (callerSignal) {
    if (callerSignal.aborted) followCaller()
    else callerSignal.addEventListener('abort', followCaller, { once: true })
  }
  return {
    signal: controller.signal,
    state,
    clear() {
      clearTimeout(timer)
      callerSignal?.removeEventListener('abort', followCaller)
    },
  }
}

/**
 * connection: { host, token, tokenRejected, markTokenRejected(token) } (the live connection state;
 *   host, token and tokenRejected as refs or plain values), or null when every call passes its host
 *   and token in its override.
 * fetchImpl: the platform's fetch (read at call time when absent).
 */
export function createCloudApi({ connection = null, fetchImpl, timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
  const send = fetchImpl ?? ((...args) => globalThis.fetch(...args))
  const timedOutMessage = `Request timed out after ${timeoutMs / 1000} s.`

  // Whether the last exchange with the connected account worked: true after an answer, false after
  // a failure of the network, the token, the answer or the cloud itself; null before any. A request
  // the cloud refused on its merits (another 4xx) says nothing about the exchange and leaves it.
  const lastExchangeOk = ref(null)
  function noteExchange(result, override) {
    if (override) return result
    if (result.ok) lastExchangeOk.value = true
    else if (exchangeFailed(result.error)) lastExchangeOk.value = false
    return result
  }

  async function request(path, init, override) {
    return noteExchange(await exchange(path, init, override), override)
  }

  async function exchange(path, init, override) {
    const options = init ?? {}
    const host = override?.host ?? unref(connection?.host) ?? ''
    const token = override?.token ?? unref(connection?.token) ?? ''
    if (!host || !token) return failure('no_connection', NO_CONNECTION_MESSAGE)
    // Once the cloud refused the connection's token, the session with it has ended for every
    // caller alike: nothing more is sent with it until the user gives a new connection string.
    if (!override && unref(connection?.tokenRejected)) return failure('invalid_token', TOKEN_REJECTED_MESSAGE, { status: 401 })

    const hasBody = options.body !== undefined && options.body !== null
    const headers = buildHeaders(options.headers, token, hasBody)
    const limit = deadline(timeoutMs, options.signal)
    try {
      let response
      try {
        response = await send(cloudBaseUrl(host) + path, { ...options, headers, signal: limit.signal })
      } catch (error) {
        return failure('network_error', limit.state.timedOut ? timedOutMessage : failureText(error))
      }

      let text = ''
      try {
        text = await response.text()
      } catch (error) {
        // A body that stops arriving is a dead request, not a bad answer.
        if (limit.state.timedOut) return failure('network_error', timedOutMessage)
        text = ''
      }
      const body = parseJson(text)

      if (response.status === 401) {
        // Whichever call meets the refusal first ends the session; a handshake's own token (an
        // override) is not the connection's.
        if (!override) connection?.markTokenRejected?.(token)
        const message = body.value?.message
        return failure('invalid_token', typeof message === 'string' && message ? message : TOKEN_REJECTED_MESSAGE, {
          status: 401,
        })
      }
      if (response.status < 200 || response.status > 299) {
        return failure('server_error', `HTTP ${response.status}`, { status: response.status, body: body.value })
      }
      if (!body.parsed) return failure('invalid_response', INVALID_JSON_MESSAGE)
      return { ok: true, data: body.value }
    } finally {
      limit.clear()
    }
  }

  // The handshake of the connect flow: its host and token are not stored yet, so both come in.
  function hello(host, token, instanceUuid) {
    return request(
      cloudPath('hello'),
      { method: 'POST', body: JSON.stringify({ instance_uuid: instanceUuid ?? null }) },
      { host, token },
    )
  }

  return { request, hello, lastExchangeOk: readonly(lastExchangeOk) }
}
