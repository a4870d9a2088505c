// Native commands of the local coffee-profile store.
import { invokeCommand } from './index.js'

export const listCoffeeProfiles = () => invokeCommand('coffee_profiles_list')

/** rows: cloud profiles, matched by cloud id. */
export const upsertCoffeeProfiles = (rows) => invokeCommand('coffee_profiles_upsert', { rows })

/** Records a profile made here and queues its outbox event; answers { local_uuid, didadir_event_uuid }. */
export const createLocalCoffeeProfile = (input, outboxPayload) =>
  invokeCommand('coffee_profiles_create_local', { input, outboxPayload })
