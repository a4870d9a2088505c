// The page's one team list, bound to the connection, the cloud client and the realtime channel.
import { useCloudApi } from '../cloud/index.js'
import { useConnection } from '../connection/index.js'
import { newUuidV4 } from '../device/index.js'
import { useRealtime } from '../realtime/index.js'
import { useSettings } from '../settings/index.js'
import { forPage } from '../pageScope.js'
import { createTeam } from './createTeam.js'
import { enterConnectedAccount, whenSyncAccountSwitched } from '../sync/syncAccount.js'

export { MAX_INVITE_ATTEMPTS, TEAM_ERRORS, TEAM_KEY, TEAM_OUTBOX_KEY, createTeam, memberFromCloudRow } from './createTeam.js'

let team = null

/**
 * members / active / suspended: observable lists of TeamMember records
 * create({ name, email }) → member (works offline); updateInvitation(didadir_event_uuid, { name, email })
 * for a member not yet sent; update(cloudId, { name, email }) and suspend(cloudId) need the cloud.
 */
export function useTeam() {
  team ??= forPage(() =>
    createTeam({
      settings: useSettings(),
      connection: useConnection(),
      api: useCloudApi(),
      realtime: useRealtime(),
      newUuid: newUuidV4,
      enterAccount: () => enterConnectedAccount(),
      whenAccountSwitched: whenSyncAccountSwitched,
    }),
  )
  return team
}
