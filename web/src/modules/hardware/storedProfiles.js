// Reading the user's hardware profiles back from the text the settings store keeps. The core reads
// channel roles and probe types in lower case only, and the built-in "default" profile is always
// the simulator; a stored list that says otherwise is put right on the way in.

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)

export function normaliseChannel(channel) {
  if (!isRecord(channel)) return channel
  const copy = { ...channel }
  if (typeof copy.metric === 'string') copy.metric = copy.metric.toLowerCase()
  if (typeof copy.probeType === 'string') copy.probeType = copy.probeType.toLowerCase()
  return copy
}

function normaliseProfile(profile) {
  const copy = { ...profile }
  if (Array.isArray(copy.channels)) copy.channels = copy.channels.map(normaliseChannel)
  // The built-in profile is the simulator and nothing else.
  if (copy.id === 'default' && copy.connector !== 'simulated') copy.connector = 'simulated'
  return copy
}

// The stored list as profile objects; absent, empty or unreadable text is an empty list.
export function parseStoredProfiles(text) {
  if (typeof text !== 'string' || text.trim() === '') return []
  let parsed
  try {
    parsed = JSON.parse(text)
  } catch {
    return []
  }
  if (!Array.isArray(parsed)) return []
  return parsed.filter(isRecord).map(normaliseProfile)
}

// The profile with its network token from the credential store; without a stored token the profile
// keeps whatever its JSON held (a list from before tokens moved to the credential store).
export function withNetworkToken(profile, token) {
  if (typeof token !== 'string' || token === '') return profile
  const network = isRecord(profile.network) ? profile.network : {}
  return { ...profile, network: { ...network, authToken: token } }
}

/** The profile's network token, or the empty text. */
export function networkTokenOf(profile) {
  const token = isRecord(profile?.network) ? profile.network.authToken : null
  return typeof token === 'string' ? token : ''
}

/** The profile as the settings store keeps it: its network token emptied. */
export function withoutNetworkToken(profile) {
  if (!isRecord(profile) || !isRecord(profile.network) || !('authToken' in profile.network)) return profile
  return { ...profile, network: { ...profile.network, authToken: '' } }
}

/** A deep copy of a profile: plain JSON data, also when it comes from an observable. */
export function cloneProfile(profile) {
  return JSON.parse(JSON.stringify(profile))
}
