// The page's one roast-planner record.
import { useCloudApi } from '../cloud/index.js'
import { useConnection } from '../connection/index.js'
import { useRealtime } from '../realtime/index.js'
import { useSettings } from '../settings/index.js'
import { forPage } from '../pageScope.js'
import { createRoastPlannerSettings } from './createRoastPlannerSettings.js'
import { enterConnectedAccount, whenSyncAccountSwitched } from '../sync/syncAccount.js'

export { PLANNER_DIRTY_KEY, PLANNER_KEY, createRoastPlannerSettings } from './createRoastPlannerSettings.js'
export * from './plannerRecord.js'

let planner = null

/**
 * settings: the observable record (every key of PLANNER_DEFAULTS); save(fields) merges some keys and
 * sends them; refresh() sends an unsent change and reads the cloud's record.
 */
export function useRoastPlannerSettings() {
  planner ??= forPage(() =>
    createRoastPlannerSettings({
      settings: useSettings(),
      connection: useConnection(),
      api: useCloudApi(),
      realtime: useRealtime(),
      enterAccount: () => enterConnectedAccount(),
      whenAccountSwitched: whenSyncAccountSwitched,
    }),
  )
  return planner
}
