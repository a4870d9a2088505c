// The page's one list of coffee profiles: mirrored from the cloud, and made here from a roast.
import { createLocalCoffeeProfile, listCoffeeProfiles, upsertCoffeeProfiles } from '../../native/coffeeProfiles.js'
import { isDesktopShell } from '../../native/index.js'
import { useCloudApi } from '../cloud/index.js'
import { cloudPath } from '../cloud/cloudUrl.js'
import { createPulledRecords } from '../cloud/createPulledRecords.js'
import { useConnection } from '../connection/index.js'
import { useRealtime } from '../realtime/index.js'
import { enterConnectedAccount, whenSyncAccountSwitched } from '../sync/syncAccount.js'
import { noteExchangeAnswer } from '../sync/exchangeAnswers.js'
import { localProfileInput, mapCloudProfile, profileOutboxPayload } from './profileRows.js'
import { drainOutboxSoon } from '../inventory/index.js'

export { LOCAL_PROFILE_FIELDS, localProfileInput, mapCloudProfile, profileCurve, profileOutboxPayload } from './profileRows.js'

export const PROFILES_TABLE = 'ext_quillmor_roast_profiles'

let records = null

function profileRecords() {
  if (records) return records
  records = createPulledRecords({
    tag: 'useCoffeeProfiles',
    table: PROFILES_TABLE,
    path: cloudPath('coffee-profiles'),
    mapCloudRow: mapCloudProfile,
    store: { list: listCoffeeProfiles, upsert: upsertCoffeeProfiles },
    connection: useConnection(),
    cloud: useCloudApi(),
    onTableChanged: (table, callback) => useRealtime().onTableChanged(table, callback),
    onReconnect: (callback) => useRealtime().onReconnect(callback),
    isDesktop: isDesktopShell,
    beforePull: () => enterConnectedAccount(),
    onAnswer: (worked) => noteExchangeAnswer('coffeeProfiles', worked),
  })
  // The list shows the records of the account the tables hold now.
  whenSyncAccountSwitched(() => void records.refreshLocal().catch(() => {}))
  return records
}

/**
 * Records a coffee profile made on this machine and queues it for the cloud.
 * profile: any of the LOCAL_PROFILE_FIELDS; name is required, curve_points, compatible_roaster_ids
 * and machine_settings are JSON values. Answers the new local uuid, or null outside the
 * application window. A refusal of the store is thrown to the caller.
 */
export async function createCoffeeProfile(profile) {
  if (!isDesktopShell()) return null
  const created = await createLocalCoffeeProfile(localProfileInput(profile), JSON.stringify(profileOutboxPayload(profile)))
  await profileRecords().refreshLocal()
  drainOutboxSoon()
  return created.local_uuid
}

export function useCoffeeProfiles() {
  const list = profileRecords()
  list.start()
  return {
    profiles: list.items,
    isLoading: list.isLoading,
    lastSyncAt: list.lastSyncAt,
    syncError: list.syncError,
    refresh: list.refresh,
    refreshLocal: list.refreshLocal,
    create: createCoffeeProfile,
  }
}
