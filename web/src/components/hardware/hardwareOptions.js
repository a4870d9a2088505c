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
export const SCAFFOLD_CONNECTORS = new Set(['mqtt', 'web_socket'])
export const REGISTER_SCAN_CONNECTORS = new Set(['modbus_tcp', 'modbus_rtu', 'plc_gateway'])
