// This installation's identity, created once and kept in the settings store. The connect
// handshake and the live-roast outbox events carry it, so one run must never make two.

export const INSTANCE_UUID_KEY = 'device.instance_uuid'

function randomNibbles(count) {
  const bytes = new Uint8Array(count)
  if (typeof globalThis.crypto?.getRandomValues === 'function') globalThis.crypto.getRandomValues(bytes)
  else for (let i = 0; i < count; i++) bytes[i] = Math.floor(Math.random() * 256)
  return [...bytes].map((byte) => byte & 0x0f)
}

/**
 * A version 4 UUID for pages without the platform's generator (it is missing outside secure
 * contexts): lower-case hexadecimal laid out 8-4-4-4-12, the third group starting with 4 and the
 * fourth with 8, 9, a or b.
 */
export function fallbackUuidV4() {
  const digits = randomNibbles(32)
  digits[12] = 4
  digits[16] = 8 | (digits[16] & 0x3)
  const hex = digits.map((digit) => digit.toString(16)).join('')
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`
}

/**
 * settings: { get, set, whenReady } (the settings store)
 * randomUUID: the platform's generator, or null to use the fallback
 */
export function createDevice({ settings, randomUUID = null, logger = console }) {
  let known = null
  let pending = null

  async function readOrCreate() {
    await new Promise((resolve) => settings.whenReady(resolve))
    const stored = settings.get(INSTANCE_UUID_KEY)
    if (stored) {
      known = stored
      return stored
    }
    const created = randomUUID ? randomUUID() : fallbackUuidV4()
    known = created
    try {
      await settings.set(INSTANCE_UUID_KEY, created)
    } catch (error) {
      logger.warn('[useDevice] persist instance_uuid failed', error)
    }
    return created
  }

  function ensureInstanceUuid() {
    if (known) return Promise.resolve(known)
    pending ??= readOrCreate()
    return pending
  }

  return { ensureInstanceUuid }
}
