// What the hardware pane says about the connection: the status dot and line, the error banner, and
// the text of a failed call.

/** A failed call as text: a text as it is, an error's message, anything else as JSON. */
export function errorMessage(error) {
  if (error === null || error === undefined) return 'unknown error'
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  if (typeof error?.message === 'string') return error.message
  try {
    return JSON.stringify(error) ?? String(error)
  } catch {
    return String(error)
  }
}

export const isConnectedState = (state) => state === 'connected' || state === 'reconnecting'

/**
 * One view of the pane's situation: { busy, state, sampleRateHz, hardwareError }; busy is true
 * while a test or a save runs.
 */
export function statusDot({ busy, state, sampleRateHz, hardwareError }) {
  if (isConnectedState(state) && sampleRateHz > 0) return 'live'
  if (busy || state === 'connecting' || state === 'reconnecting') return 'connecting'
  if (state === 'error' || hardwareError) return 'error'
  return 'idle'
}

/** The status line as a catalogue key and its values. */
export function statusText({ busy, state, sampleRateHz, hardwareError }) {
  if (busy) return { key: 'hardware.connecting' }
  if (isConnectedState(state) && sampleRateHz > 0) return { key: 'hardware.streamingAt', values: { hz: sampleRateHz } }
  if (isConnectedState(state)) return { key: 'hardware.connectedNoData' }
  if (state === 'error' || hardwareError) return { key: 'hardware.notConnected' }
  return { key: 'hardware.idleReady' }
}

/** The banner text, or null: the failed test first, then the last hardware error, then the status. */
export function errorBanner({ testResult, lastError, status }) {
  if (testResult && !testResult.ok) return testResult.error || 'unknown error'
  if (lastError) return typeof lastError.detail === 'string' && lastError.detail !== '' ? lastError.detail : lastError.kind
  if (status?.state === 'error') return status.message || 'unknown error'
  return null
}

// The built-in simulator's channels and the roles they play: a simulator profile tested for the
// first time maps its curves at once instead of leaving every row on Ignore.
const SIMULATOR_ROLES = Object.freeze({ bt: 'bt', et: 'et', gas: 'gas', fan: 'airflow' })

/**
 * The working profile's channel table with a row for every tested channel it lacked; a new row
 * has no role, except a simulator channel in a simulator profile, which takes its natural one.
 */
/** The roles (metrics) that more than one channel is given, in name order: each should have one. */
export function duplicatedRoles(channels) {
  const seen = new Set()
  const twice = new Set()
  for (const channel of Array.isArray(channels) ? channels : []) {
    const role = channel?.metric
    if (!role) continue
    if (seen.has(role)) twice.add(role)
    seen.add(role)
  }
  return [...twice].sort()
}

export function channelsWithTested(channels, samples, connector = null) {
  const next = [...(Array.isArray(channels) ? channels : [])]
  for (const sample of Array.isArray(samples) ? samples : []) {
    if (next.some((channel) => channel.channelId === sample.channelId)) continue
    next.push({
      channelId: sample.channelId,
      channelName: sample.channelName,
      metric: connector === 'simulated' ? (SIMULATOR_ROLES[sample.channelId] ?? null) : null,
      calibrationOffset: 0,
      calibrationSlope: 1,
      probeType: 'k',
    })
  }
  return next
}
