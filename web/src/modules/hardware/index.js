// The page's front to the hardware sessions: the user's saved profiles, the hardware commands, and
// the latest state of the session from its five events. The first use inside the application
// subscribes to those events; their state lives as long as the page.
import {
  hardwareDiscover,
  hardwareExportDiagnostics,
  hardwarePresets,
  hardwareProfileExport,
  hardwareProfileValidate,
  hardwareRegisterScan,
  hardwareStart,
  hardwareStatus,
  hardwareStop,
  hardwareTest,
} from '../../native/hardware.js'
import { isDesktopShell, listenEvent } from '../../native/index.js'
import { deleteSecret, getSecret, hardwareTokenKey, setSecret } from '../../native/secrets.js'
import { useSettings } from '../settings/index.js'
import { HARDWARE_EVENT_HANDLERS, adoptCurrentStatus, hardwareState, setDiagnostics } from './hardwareState.js'
import { networkTokenOf, parseStoredProfiles, withNetworkToken, withoutNetworkToken } from './storedProfiles.js'

export const PROFILES_KEY = 'hardware.profiles'
export const ACTIVE_PROFILE_KEY = 'hardware.activeProfileId'

const NOT_IN_APP_TEST = Object.freeze({ ok: false, error: 'not in app', errorCode: 'io', samples: [] })

let eventsSubscribed = false
// Settles once the page has subscribed to the session's events (or failed to).
let subscribedEvents = Promise.resolve()

// The connectors that send a network token to their device; no other profile has one to keep.
const TOKEN_CONNECTORS = new Set(['http_polling', 'web_socket', 'mqtt'])

// Profiles whose token this page found in the credential store: only their entry can need removing
// when the token is cleared. A profile that never had a token never touches the store, so a
// desktop without a keyring connects anything that needs none.
const storedTokenIds = new Set()

export class TokenNotKeptError extends Error {
  name = 'TokenNotKeptError'
}

// One after the other, in the handlers' order; a failed subscription ends the chain.
async function subscribeHardwareEvents() {
  for (const [event, handle] of HARDWARE_EVENT_HANDLERS) {
    await listenEvent(event, ({ payload }) => handle(payload))
  }
}

function subscribeOnce() {
  if (eventsSubscribed || !isDesktopShell()) return
  eventsSubscribed = true
  const subscribing = subscribeHardwareEvents()
  subscribedEvents = subscribing.catch(() => {})
  subscribing
    .then(
      () => adoptCurrentStatus(hardwareStatus),
      () => {
        // The events after the failed one stay unsubscribed; the screens then show no session.
      },
    )
    .catch((error) => console.warn('[useHardware] hardware_status failed', error))
}

async function storedToken(profile) {
  const profileId = profile?.id
  // A plain browser has no credential store to ask.
  if (!isDesktopShell() || typeof profileId !== 'string' || !TOKEN_CONNECTORS.has(profile.connector)) return null
  try {
    const token = await getSecret(hardwareTokenKey(profileId))
    if (token) storedTokenIds.add(profileId)
    return token
  } catch (error) {
    console.warn('[useHardware] reading the network token failed for', profileId, error)
    return null
  }
}

// Each non-empty token goes to the credential store, and a token cleared since it was stored
// removes its entry; no token is ever kept anywhere else. Every profile is tried; a failure is
// reported afterwards as a TokenNotKeptError: the profiles themselves are saved regardless, and
// the token still works for this run.
async function keepNetworkTokens(profiles) {
  if (!isDesktopShell()) {
    if (profiles.some((profile) => networkTokenOf(profile) !== '')) {
      throw new TokenNotKeptError('API tokens can only be kept inside the application, where the credential store is')
    }
    return
  }
  const failures = []
  for (const profile of profiles) {
    if (typeof profile?.id !== 'string') continue
    const token = networkTokenOf(profile)
    if (token === '' && !storedTokenIds.has(profile.id)) continue
    try {
      if (token !== '') {
        await setSecret(hardwareTokenKey(profile.id), token)
        storedTokenIds.add(profile.id)
      } else {
        await deleteSecret(hardwareTokenKey(profile.id))
        storedTokenIds.delete(profile.id)
      }
    } catch (error) {
      failures.push(`${profile.id}: ${error?.message ?? error}`)
    }
  }
  if (failures.length > 0) {
    throw new TokenNotKeptError(`The API token could not be kept in the credential store (${failures.join('; ')})`)
  }
}

/** Settles once the session's events reach the page (what a feed sends from then on is seen). */
export function hardwareEventsSubscribed() {
  subscribeOnce()
  return subscribedEvents
}

export function useHardware() {
  subscribeOnce()
  const settings = useSettings()
  const inApp = isDesktopShell

  function activeProfileId() {
    const id = settings.get(ACTIVE_PROFILE_KEY)
    return id ? id : null
  }

  async function setActiveProfileId(id) {
    await settings.set(ACTIVE_PROFILE_KEY, id ?? '')
  }

  async function loadProfiles() {
    const profiles = parseStoredProfiles(settings.get(PROFILES_KEY))
    return Promise.all(profiles.map(async (profile) => withNetworkToken(profile, await storedToken(profile))))
  }

  // The list is written without its tokens even when the credential store failed: the profiles
  // themselves must not be lost, and the caller hears what went wrong.
  async function saveProfiles(list) {
    let tokenFailure = null
    try {
      await keepNetworkTokens(list)
    } catch (error) {
      tokenFailure = error
    }
    await settings.set(PROFILES_KEY, JSON.stringify(list.map(withoutNetworkToken)))
    if (tokenFailure) throw tokenFailure
  }

  const presets = async () => (inApp() ? hardwarePresets() : [])
  const discover = async () => (inApp() ? hardwareDiscover() : [])

  async function start(profile) {
    if (inApp()) await hardwareStart(profile)
  }

  async function stop() {
    if (inApp()) await hardwareStop()
  }

  const test = async (profile) => (inApp() ? hardwareTest(profile) : { ...NOT_IN_APP_TEST, samples: [] })

  async function refreshStatus() {
    if (!inApp()) return
    try {
      const reply = await hardwareStatus()
      setDiagnostics(reply?.diagnostics ?? null)
    } catch {
      // A status that cannot be read changes nothing; the events keep the state current.
    }
  }

  const validateProfile = (json) => hardwareProfileValidate(json)
  const exportProfile = (profile) => hardwareProfileExport(profile)

  const registerScan = async (profile, space, start, count, seconds) =>
    inApp() ? hardwareRegisterScan({ profile, space, start, count, seconds }) : []

  const exportDiagnostics = async () => (inApp() ? hardwareExportDiagnostics() : '')

  return {
    ...hardwareState(),
    activeProfileId,
    setActiveProfileId,
    loadProfiles,
    saveProfiles,
    presets,
    discover,
    start,
    stop,
    test,
    refreshStatus,
    validateProfile,
    exportProfile,
    registerScan,
    exportDiagnostics,
  }
}
