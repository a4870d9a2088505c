// The native settings table, one function per command.
import { invokeCommand } from './index.js'

export const settingsGet = (key) => invokeCommand('settings_get', { key })
export const settingsSet = (key, value) => invokeCommand('settings_set', { key, value })
export const settingsAll = () => invokeCommand('settings_all', {})
