/*
 * Chooses the transport class for a profile from its connector kind. A kind without a transport
 * gets a DisabledConnector, so the caller receives an object in every case and needs no null
 * check. Whether the Phidget library could be loaded is not looked at during creation;
 * missing_library_text answers that separately.
 */
#include "hardware/connectors/connector_factory.hpp"

#include "hardware/connectors/base/disabled.hpp"
#include "hardware/connectors/http/http_polling.hpp"
#include "hardware/connectors/modbus/modbus.hpp"
#include "hardware/connectors/net/mqtt.hpp"
#include "hardware/connectors/phidget/phidget.hpp"
#include "hardware/connectors/simulator/simulated.hpp"
#include "hardware/connectors/net/tcp_socket.hpp"
#include "hardware/connectors/net/udp.hpp"
#include "hardware/connectors/serial_line/usb_serial.hpp"
#include "hardware/connectors/net/web_socket.hpp"
#include "hardware/profile/profile_enums.hpp"
#include "platform/phidget22_library.hpp"

namespace quillmor::hardware {

std::unique_ptr<Connector> create_connector(const HardwareProfile& profile) {
  switch (profile.connector) {
    // The one transport here built without the profile: no profile setting reaches it through its
    // constructor.
    case ConnectorKind::simulated: return std::make_unique<connectors::SimulatedConnector>();
    case ConnectorKind::usb_serial:
    case ConnectorKind::generic_vendor: return std::make_unique<connectors::UsbSerialConnector>(profile);
    // The flag is what separates the Modbus kinds here: false for modbus_rtu, true for modbus_tcp
    // and plc_gateway, which share one form.
    case ConnectorKind::modbus_rtu: return std::make_unique<connectors::ModbusConnector>(profile, false);
    case ConnectorKind::modbus_tcp:
    case ConnectorKind::plc_gateway: return std::make_unique<connectors::ModbusConnector>(profile, true);
    case ConnectorKind::tcp_socket: return std::make_unique<connectors::TcpSocketConnector>(profile);
    case ConnectorKind::udp: return std::make_unique<connectors::UdpConnector>(profile);
    case ConnectorKind::http_polling: return std::make_unique<connectors::HttpPollingConnector>(profile);
    case ConnectorKind::web_socket: return std::make_unique<connectors::WebSocketConnector>(profile);
    case ConnectorKind::mqtt: return std::make_unique<connectors::MqttConnector>(profile);
    case ConnectorKind::phidget: return std::make_unique<connectors::PhidgetConnector>(profile);
    case ConnectorKind::ble_gatt:
      // The profile model knows Bluetooth LE, but no transport exists for it.
      return std::make_unique<connectors::DisabledConnector>("ble_gatt", ConnectorKind::ble_gatt);
    // Because of this default, a connector kind added without its own case still compiles and ends
    // up as a disabled connector below.
    default: break;
  }
  // A transport whose code is not in this build yet: sessions report it as not available.
  return std::make_unique<connectors::DisabledConnector>(std::string(connector_status_name(profile.connector)),
                                                         profile.connector);
}

std::optional<std::string> missing_library_text(ConnectorKind kind) {
  // The kind is tested first, so phidget22_api is not called for other transports. The load error
  // below is read only after that call has answered null.
  if (kind != ConnectorKind::phidget || platform::phidget22_api() != nullptr) return std::nullopt;
  return "the Phidget library " + std::string(platform::kPhidget22Library) +
         " could not be loaded: " + platform::phidget22_load_error();
}

}  // namespace quillmor::hardware
