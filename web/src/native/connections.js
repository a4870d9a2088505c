// The USB-serial connection and the device discovery behind it.
import { invokeCommand } from './index.js'

export const discoverySnapshot = () => invokeCommand('discovery_snapshot')

export const connectionStartUsb = (port) => invokeCommand('connection_start_usb', { port })

export const connectionStop = () => invokeCommand('connection_stop')
