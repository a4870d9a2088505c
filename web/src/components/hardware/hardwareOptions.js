// The fixed choices of the hardware editor, each with the catalogue key of its label.
export const CONNECTORS = Object.freeze([
  ['simulated', 'simulated'],
  ['usb_serial', 'usbSerial'],
  ['modbus_rtu', 'modbusRtu'],
  ['modbus_tcp', 'modbusTcp'],
  ['tcp_socket', 'tcpSocket'],
  ['udp', 'udp'],
  ['http_polling', 'httpPolling'],
  ['web_socket', 'websocket'],
  ['mqtt', 'mqtt'],
  ['ble_gatt', 'bleGatt'],
  ['plc_gateway', 'plcGateway'],
  ['generic_vendor', 'genericVendor'],
  ['phidget', 'phidget'],
])

// The channel roles, in the core's order.
export const ROLES = Object.freeze([
  'bt',
  'et',
  'ibts',
  'exhaust',
  'inlet',
  'drum',
  'ambient',
  'airflow',
  'gas',
  'power',
  'pressure',
  'humidity',
  'cooling_tray',
  'vacuum',
  'burner',
  'ror',
  'custom',
])

export const PROBES = Object.freeze(['k', 'j', 't', 'e', 'pt100', 'pt1000', 'ir', 'vendor'])

export const SERIAL_CONNECTORS = new Set(['usb_serial', 'modbus_rtu', 'generic_vendor'])
export const SLAVE_CONNECTORS = new Set(['modbus_tcp', 'modbus_rtu', 'plc_gateway'])
export const NETWORK_CONNECTORS = new Set(['tcp_socket', 'udp', 'http_polling', 'web_socket', 'mqtt'])
// The transports the profile model knows but the core has no driver for: a session of one of these
// only reports that its driver is missing.
export const DRIVERLESS_CONNECTORS = new Set(['ble_gatt'])
// The network transports whose peer is a host; UDP listens on its port for any sender.
export const HOST_CONNECTORS = new Set(['tcp_socket', 'http_polling', 'web_socket', 'mqtt'])
export const REGISTER_SCAN_CONNECTORS = new Set(['modbus_tcp', 'modbus_rtu', 'plc_gateway'])

const squash = (text) => String(text).toLowerCase().replace(/[^a-z0-9]/g, '')
const CONNECTOR_KEYS = new Map(CONNECTORS.flatMap(([value, key]) => [[squash(value), key], [squash(key), key]]))

/** The catalogue key of a connector as the core names it ("tcp_socket", "UsbSerial"), or null. */
export function connectorLabelKey(name) {
  if (!name) return null
  const key = CONNECTOR_KEYS.get(squash(name))
  return key ? `hardware.connector.${key}` : null
}

// The channel names the core's line parsers and simulator give, which the page shows in the user's
// language: numbered columns and channels, and the fixed few.
const NUMBERED_CHANNELS = [
  [/^Column (\d+)$/, 'hardware.channelNames.column'],
  [/^Channel (\d+)$/, 'hardware.channelNames.channel'],
]
const NAMED_CHANNELS = Object.freeze({
  ambient: 'ambient',
  heater: 'heater',
  fan: 'fan',
  setpoint: 'setpoint',
  'bean temp': 'beanTemp',
  'exhaust temp': 'exhaustTemp',
  gas: 'gas',
  airflow: 'airflow',
})

/** A channel's name in the user's language where it is one the program made; otherwise as given. */
export function channelTitle(t, name) {
  const text = String(name ?? '')
  for (const [pattern, key] of NUMBERED_CHANNELS) {
    const match = pattern.exec(text)
    if (match) return t(key, { n: Number(match[1]) })
  }
  const named = NAMED_CHANNELS[text.toLowerCase()]
  return named ? t(`hardware.channelNames.${named}`) : text
}

/** A profile's name in the lists: the built-in simulator's in the user's language, others as named. */
export function profileTitle(t, profile) {
  if (profile?.id === 'default' && profile.name === 'Simulator') return t('hardware.connector.simulated')
  return profile?.name || profile?.id || ''
}
