// At launch the page starts the one profile the user marked active, if it still exists. A failure
// never holds up the page: it is logged and start-up goes on.
export async function startLaunchProfile({ activeProfileId, loadProfiles, start }, logger = console) {
  try {
    const id = activeProfileId()
    if (!id) return
    const profile = (await loadProfiles()).find((candidate) => candidate.id === id)
    if (!profile) return
    await start(profile)
  } catch (error) {
    logger.warn('[app] hardware auto-connect skipped', error)
  }
}
