// Sync failures as the user reads them. The engine records a failure as the cloud client's code,
// ": " and its message ("server_error: HTTP 500"), a change the bulk push refused as "refused: "
// and the cloud's code (refusalText.js), or as the text of an exception; the screens say what
// happened in a sentence of the user's language and keep the recorded text for the details.
import { BULK_REFUSED } from './refusalText.js'

const CODE_KEYS = {
  network_error: 'syncErrors.network',
  invalid_token: 'syncErrors.invalidToken',
  invalid_response: 'syncErrors.invalidResponse',
  no_connection: 'syncErrors.noConnection',
  local_store: 'syncErrors.localStore',
}

/** The code and the HTTP status of a recorded failure; code null when it names none. */
export function parseSyncError(text) {
  const raw = String(text ?? '').trim()
  const match = /^([a-z_]+): ?(.*)$/s.exec(raw)
  if (!match || !(match[1] in CODE_KEYS || match[1] === 'server_error' || match[1] === BULK_REFUSED)) return { code: null, status: null, detail: raw }
  const status = /^HTTP (\d{3})\b/.exec(match[2])
  return { code: match[1], status: status ? Number(status[1]) : null, detail: match[2] }
}

// The cloud's own words for a refusal, recorded after the status ("HTTP 422 — ... has already
// been taken"), or the empty text.
function cloudWords(detail) {
  const at = detail.indexOf(' — ')
  return at < 0 ? '' : detail.slice(at + 3).trim()
}

/**
 * The sentence for a recorded failure, or the empty text for none. `stopped`: the event is capped
 * and waits for the user's Retry, so the sentence must not promise another try.
 */
export function syncErrorSentence(text, t, { stopped = false } = {}) {
  if (text === null || text === undefined || String(text).trim() === '') return ''
  const { code, status, detail } = parseSyncError(text)
  if (code === 'server_error') {
    // A timeout on the cloud's side or its asking to slow down: no refusal, asked again by itself.
    if (status === 408 || status === 429) return t('syncAccount.busy', { status })
    if (status !== null && status >= 400 && status < 500) {
      const said = cloudWords(detail)
      return said ? t('syncAccount.refusedWith', { message: said }) : t('syncErrors.refused', { status })
    }
    return t(stopped ? 'syncErrors.serverStopped' : 'syncErrors.server', { status: status ?? '—' })
  }
  if (code === BULK_REFUSED) {
    const said = cloudWords(detail)
    return said ? t('syncAccount.refusedWith', { message: said }) : t('syncAccount.refused')
  }
  if (stopped && (code === 'network_error' || code === 'invalid_response')) return t('syncErrors.networkStopped')
  if (code) return t(CODE_KEYS[code])
  return t('syncErrors.other', { detail })
}
