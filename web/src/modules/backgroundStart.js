// The page's start-up work that no first screen draws, in a piece of script of its own that the root
// fetches and runs once its first screen has been painted: the cloud-owned stores start following
// the connection (an invitation or a planner change made offline goes out as soon as the page
// connects, not from the first look at Preferences), the profile marked active is started, the
// update check asked and a due backup taken. None of it stands between the page's navigation and
// its first screen.
import { useBackups } from './backups/index.js'
import { hardwareEventsSubscribed, useHardware } from './hardware/index.js'
import { startLaunchProfile } from './hardware/launchStart.js'
import { useLiveRoast } from './live/useLiveRoast.js'
import { useRoastPlannerSettings } from './planner/index.js'
import { followKeptRoast } from './roasting/keptRoast.js'
import { useSettings } from './settings/index.js'
import { accountLabel, watchAccountSwitches, whenAccountFollowed } from './sync/syncAccount.js'
import { useTeam } from './team/index.js'
import { checkForUpdate } from './updateCheck.js'
import { checkForUpdate as nativeCheckForUpdate } from '../native/updates.js'

/**
 * The team and the roast planner follow the connection from now on (each store lives for the page),
 * and the page follows the account another page of the program connects to; `onFollowed` gets the
 * account's name as the user reads it.
 */
export function followConnection({ onFollowed = () => {} } = {}) {
  useTeam()
  useRoastPlannerSettings()
  watchAccountSwitches()
  whenAccountFollowed((account) => onFollowed(accountLabel(account)))
}

/**
 * The launch tasks in turn: the roast in progress the core keeps is taken up (`roast` hears when
 * it is shown or ended elsewhere, see roasting/keptRoast.js), then the active profile, then the
 * update check (its banner's content, or null, goes to `showUpdate`), then the backup once the
 * native settings are in. Stops between tasks once `stopped()` says so.
 */
export async function runLaunchTasks({ stopped, showUpdate, roast }) {
  // Both feeds reach the page before the kept roast is asked for, so no sample falls between.
  useLiveRoast()
  await hardwareEventsSubscribed()
  await followKeptRoast(roast)
  if (stopped()) return
  await startLaunchProfile(useHardware())
  if (stopped()) return
  showUpdate(await checkForUpdate(nativeCheckForUpdate))
  if (stopped()) return
  // The schedule and the last stamp are only known once the native settings are in.
  useSettings().whenReady(() => void useBackups().maybeAutoBackup())
}
