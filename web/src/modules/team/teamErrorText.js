// Team failures as the user reads them. The store fails with one of its own fixed texts or with
// the cloud client's error code (a member's failed invitation keeps that code); the editor and the
// member's mark say each in a sentence of the user's language.
import { TEAM_ERRORS } from './createTeam.js'

const OWN_TEXT_KEYS = {
  [TEAM_ERRORS.required]: 'preferences.team.errors.required',
  [TEAM_ERRORS.email]: 'preferences.team.errors.email',
  [TEAM_ERRORS.editNeedsCloud]: 'preferences.team.errors.editNeedsCloud',
  [TEAM_ERRORS.removeNeedsCloud]: 'preferences.team.errors.removeNeedsCloud',
}
const CODE_KEYS = {
  network_error: 'syncErrors.network',
  invalid_token: 'syncErrors.invalidToken',
  invalid_response: 'syncErrors.invalidResponse',
  no_connection: 'syncErrors.noConnection',
}

/** The sentence for a team failure text or code; the empty text for none. */
export function teamErrorSentence(text, t) {
  const raw = String(text ?? '').trim()
  if (raw === '') return ''
  const key = OWN_TEXT_KEYS[raw] ?? CODE_KEYS[raw] ?? 'preferences.team.errors.cloud'
  return t(key)
}
