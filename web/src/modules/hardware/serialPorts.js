// The serial-port picker: the USB-serial devices that discovery found, minus the system ports no
// roaster hangs off, titled by what the device says it is.

// Ports of the computer itself (Bluetooth, debug consoles, Wi-Fi and the built-in UARTs).
const HIDDEN_PORT = [/Bluetooth-Incoming/i, /\.BLTH$/i, /\.debug-console/i, /\.wlan/i, /\.URT\d+$/i]

export function isHiddenPort(path) {
  return HIDDEN_PORT.some((pattern) => pattern.test(path))
}

// USB adapters: the usbserial/usbmodem names of one platform, the ttyUSB/ttyACM devices of Linux.
const USB_PORT = /usbserial|usbmodem|^\/dev\/tty(USB|ACM)\d+$/

export const devicePath = (device) => device?.raw?.serialPort || device?.id || ''

/**
 * Picker items { value, title, titleKey, subtitle }: `title` is the device's own name when it
 * gives one, else `titleKey` names the catalogue text to show.
 */
export function serialPortItems(devices, configuredPort) {
  const usb = devices.filter((device) => device?.channel === 'usb_serial')
  const paths = new Set(usb.map(devicePath))
  const items = []
  for (const device of usb) {
    const path = devicePath(device)
    if (!path || items.some((item) => item.value === path)) continue
    // A dial-in device is the twin of its call-out device; only the call-out one is offered.
    if (path.includes('/tty.') && paths.has(path.replace('/tty.', '/cu.'))) continue
    if (isHiddenPort(path)) continue
    const own = device.raw?.usbProduct || device.raw?.usbManufacturer
    items.push({
      value: path,
      title: own || null,
      titleKey: own ? null : USB_PORT.test(path) ? 'hardware.portUsbSerial' : 'hardware.portSerial',
      subtitle: path,
    })
  }
  if (configuredPort && !items.some((item) => item.value === configuredPort)) {
    items.push({ value: configuredPort, title: null, titleKey: 'hardware.portConfigured', subtitle: configuredPort })
  }
  return items
}
