// Native commands of the local roast archive.
import { invokeCommand } from './index.js'

/** Summaries of every stored roast, newest first. */
export const listStoredRoasts = () => invokeCommand('roasts_list')
