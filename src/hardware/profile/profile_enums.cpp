/*
 * Gives profile enumeration values their spellings for display, status and readings, and tells
 * which metrics are temperatures; most spellings come straight from the JSON name tables.
 */
#include "hardware/profile/profile_enums.hpp"

namespace quillmor::hardware {

std::string_view connector_display_name(ConnectorKind kind) {
  // Must stay in the order of ConnectorKind, since the value is the index and no range check
  // follows.
  static constexpr std::array<std::string_view, 13> names = {
      "Simulated", "UsbSerial", "ModbusRtu", "ModbusTcp",  "TcpSocket",     "Udp",    "HttpPolling",
      "WebSocket", "Mqtt",      "BleGatt",   "PlcGateway", "GenericVendor", "Phidget"};
  return names[static_cast<std::size_t>(kind)];
}

std::string_view connector_status_name(ConnectorKind kind) {
  if (kind == ConnectorKind::web_socket) return "websocket";
  return enum_name(kind);
}

std::string_view write_temp_unit_field(TempUnit unit) { return enum_name(unit); }

std::string_view write_metric_name(ChannelMetric metric) { return enum_name(metric); }

bool is_temperature_metric(ChannelMetric metric) {
  // Metrics not listed, among them ror and custom, count as no temperature.
  switch (metric) {
    case ChannelMetric::bt:
    case ChannelMetric::et:
    case ChannelMetric::ibts:
    case ChannelMetric::exhaust:
    case ChannelMetric::inlet:
    case ChannelMetric::drum:
    case ChannelMetric::ambient:
    case ChannelMetric::cooling_tray: return true;
    default: return false;
  }
}

}  // namespace quillmor::hardware
