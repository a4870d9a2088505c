// Secrets live in the platform's credential store, reached through the shell's secrets commands;
// they never pass through the settings store or local storage. Each function rejects with the
// native error text (for instance when no credential store runs, or outside the application).
import { invokeCommand } from './index.js'

/** The cloud bearer token. */
export const CLOUD_TOKEN_KEY = 'cloud.token'

/** The network token of one hardware profile. */
export function hardwareTokenKey(profileId) {
  return 'hardware.authToken:' + profileId
}

/** The stored text, or null when the store holds nothing under the key. */
export async function getSecret(key) {
  const value = await invokeCommand('plugin:secrets|get', { key })
  return typeof value === 'string' ? value : null
}

export async function setSecret(key, value) {
  await invokeCommand('plugin:secrets|set', { key, value })
}

export async function deleteSecret(key) {
  await invokeCommand('plugin:secrets|delete', { key })
}
