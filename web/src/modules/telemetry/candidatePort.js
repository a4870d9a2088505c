// Which discovered USB-serial device the live feed should follow: known before probable before
// anything else, and among equals the one discovered first.
const RANK = Object.freeze({ known: 0, probable: 1 })

const rankOf = (device) => RANK[device?.confidence] ?? 2

/** The port the feed follows. */
export function candidatePortOf(devices) {
  const usable = devices.filter(
    (device) =>
      device?.channel === 'usb_serial' &&
      typeof device.raw?.serialPort === 'string' &&
      device.raw.serialPort !== '',
  )
  if (usable.length === 0) return null
  // Array.prototype.sort is stable, so equal ranks keep discovery order.
  return usable.sort((a, b) => rankOf(a) - rankOf(b))[0].raw.serialPort
}

// A hardware session that is on its way up or running owns the machine: the USB feed would write
// a second curve into the same buffer and could fight it for the same port.
const SESSION_HOLDS_FEED = new Set(['connecting', 'reconnecting', 'connected'])

export function hardwareSessionHoldsFeed(sessionState) {
  return SESSION_HOLDS_FEED.has(sessionState)
}
