// Native commands of the local roast archive.
import { invokeCommand } from './index.js'

/** Summaries of every stored roast, newest first. */
export const listStoredRoasts = () => invokeCommand('roasts_list')

/** Stores a finished roast (the JSON text sent to the cloud) under its local uuid. */
export const insertRoast = (localUuid, payloadJson) => invokeCommand('roasts_insert', { localUuid, payloadJson })

/** One stored roast with its payload text, or null when no roast has that local uuid. */
export const getStoredRoast = (localUuid) => invokeCommand('roasts_get', { localUuid })

/** Hands the core the state of the roast in progress (its uuid, status, context, marks, setpoints). */
export const holdLiveRoast = (state, pageId) => invokeCommand('roasts_live_hold', { state, pageId })

/** The roast in progress is stored as finished, or given up: the core keeps it no longer. */
export const releaseLiveRoast = (uuid, pageId) => invokeCommand('roasts_live_release', { uuid, pageId })

/**
 * The roast in progress the core holds, or null: { state, chargeIndex, interrupted, storedEntries,
 * entries }. With `takeNotice` this page is the one to tell the user of a roast interrupted by a stop.
 */
export const getLiveRoast = ({ takeNotice = false } = {}) => invokeCommand('roasts_live_get', { takeNotice })
