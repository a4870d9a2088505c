// The page's one identity keeper, over the shared settings store.
import { useSettings } from '../settings/index.js'
import { createDevice, fallbackUuidV4 } from './createDevice.js'

export { INSTANCE_UUID_KEY, createDevice, fallbackUuidV4 } from './createDevice.js'

function platformRandomUUID() {
  const crypto = globalThis.crypto
  return typeof crypto?.randomUUID === 'function' ? () => crypto.randomUUID() : null
}

let device = null

export function useDevice() {
  device ??= createDevice({ settings: useSettings(), randomUUID: platformRandomUUID() })
  return device
}

/** A fresh version 4 UUID for a new local record. */
export function newUuidV4() {
  const generate = platformRandomUUID()
  return generate ? generate() : fallbackUuidV4()
}
