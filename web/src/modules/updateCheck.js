// The launch check for a newer release and the banner's download link.

// The banner's content when the core reports a newer release; null otherwise, and on any failure
// (an unreachable update server is no news for the user). `check` is the core's update check.
export async function checkForUpdate(check) {
  try {
    const result = await check()
    if (!result || result.updateAvailable !== true) return null
    return { latest: String(result.latest ?? ''), url: result.url ?? '', notes: result.notes ?? '' }
  } catch {
    return null
  }
}

function isHttpsAddress(text) {
  try {
    return new URL(text).protocol === 'https:'
  } catch {
    return false
  }
}

// The manifest comes from the network: only an https address is handed to the system's browser,
// so a tampered manifest cannot make the click open a file, a custom scheme or a plain-http page.
export async function openUpdateUrl(url, { loadOpener, logger = console }) {
  const address = typeof url === 'string' ? url.trim() : ''
  if (address === '') return
  try {
    if (!isHttpsAddress(address)) throw new Error(`not an https address: ${address}`)
    const { openUrl } = await loadOpener()
    await openUrl(address)
  } catch (error) {
    logger.warn('[app] open update url failed', error)
  }
}
