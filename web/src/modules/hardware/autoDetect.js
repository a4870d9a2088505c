// Plug and play: which discovered device to connect and the profile made for it from a preset.
import { cloneProfile } from './storedProfiles.js'
import { devicePath, isHiddenPort } from './serialPorts.js'

const SIMULATOR_DEVICE_ID = 'sim:roaster'

/** The discovered devices worth offering: not the built-in simulator, not a system port. */
export function candidateDevices(devices) {
  return devices.filter((device) => device?.id !== SIMULATOR_DEVICE_ID && !isHiddenPort(devicePath(device)))
}

/** A Phidget board first, else a USB-serial device, else none. */
export function detectionTarget(devices) {
  const candidates = candidateDevices(devices)
  return (
    candidates.find((device) => device.channel === 'phidget') ??
    candidates.find((device) => device.channel === 'usb_serial') ??
    null
  )
}

/** The preset to copy for the device, falling back to the simulator preset; null without either. */
export function templateFor(presets, device) {
  const connector = device.channel === 'phidget' ? 'phidget' : 'usb_serial'
  return (
    presets.find((preset) => preset.connector === connector) ??
    presets.find((preset) => preset.connector === 'simulated') ??
    null
  )
}

export function autoProfile(template, device, nowMs) {
  const phidget = device.channel === 'phidget'
  const profile = cloneProfile(template)
  profile.id = `auto:${nowMs}`
  profile.name = device.displayName || (phidget ? 'Phidget' : 'USB device')
  profile.connector = phidget ? 'phidget' : 'usb_serial'
  if (!phidget && device.raw?.serialPort) profile.serial = { ...(profile.serial ?? {}), port: device.raw.serialPort }
  return profile
}
