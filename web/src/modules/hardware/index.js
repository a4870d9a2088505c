// The page's front to the hardware sessions: the user's saved profiles and the session start.
import { invokeCommand, isDesktopShell } from '../../native/index.js'
import { getSecret, hardwareTokenKey } from '../../native/secrets.js'
import { useSettings } from '../settings/index.js'
import { parseStoredProfiles, withNetworkToken } from './storedProfiles.js'

export const PROFILES_KEY = 'hardware.profiles'
export const ACTIVE_PROFILE_KEY = 'hardware.activeProfileId'

async function storedToken(profileId) {
  // A plain browser has no credential store to ask.
  if (!isDesktopShell() || typeof profileId !== 'string') return null
  try {
    return await getSecret(hardwareTokenKey(profileId))
  } catch (error) {
    console.warn('[useHardware] reading the network token failed for', profileId, error)
    return null
  }
}

export function useHardware() {
  const settings = useSettings()

  function activeProfileId() {
    const id = settings.get(ACTIVE_PROFILE_KEY)
    return id ? id : null
  }

  async function loadProfiles() {
    const profiles = parseStoredProfiles(settings.get(PROFILES_KEY))
    return Promise.all(profiles.map(async (profile) => withNetworkToken(profile, await storedToken(profile.id))))
  }

  async function start(profile) {
    if (!isDesktopShell()) return
    await invokeCommand('hardware_start', { profile })
  }

  return { activeProfileId, loadProfiles, start }
}
