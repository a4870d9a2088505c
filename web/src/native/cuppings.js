// Native commands of the local cupping store.
import { invokeCommand } from './index.js'

export const listCuppings = () => invokeCommand('cuppings_list')

/** rows: cloud cuppings, matched by cloud id. */
export const upsertCuppings = (rows) => invokeCommand('cuppings_upsert', { rows })

/** Records a cupping made here and queues its outbox event; answers { local_uuid, didadir_event_uuid }. */
export const createLocalCupping = (input, outboxPayload) => invokeCommand('cuppings_create_local', { input, outboxPayload })
