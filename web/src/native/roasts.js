// Native commands of the local roast archive.
import { invokeCommand } from './index.js'

/** Summaries of every stored roast, newest first. */
export const listStoredRoasts = () => invokeCommand('roasts_list')

/** Stores a finished roast (the JSON text sent to the cloud) under its local uuid. */
export const insertRoast = (localUuid, payloadJson) => invokeCommand('roasts_insert', { localUuid, payloadJson })

/** One stored roast with its payload text, or null when no roast has that local uuid. */
export const getStoredRoast = (localUuid) => invokeCommand('roasts_get', { localUuid })
