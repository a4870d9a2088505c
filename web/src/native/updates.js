// The core's check for a newer release.
import { invokeCommand } from './index.js'

export const checkForUpdate = () => invokeCommand('check_for_update')
