#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace quillmor::discovery {

// The transport family of a found device.
enum class DeviceChannel : std::uint8_t { usb_serial, usb_hid, ble, modbus_tcp, phidget };
// How sure a match is; the page ranks devices in this order.
enum class DiscoveryConfidence : std::uint8_t { known, probable, unknown };

std::string_view device_channel_name(DeviceChannel channel);
std::string_view discovery_confidence_name(DiscoveryConfidence confidence);

// The raw identifiers a scanner saw; any of them may be missing.
struct DiscoveredDeviceRaw {
  std::optional<std::string> serial_port;
  std::optional<std::uint16_t> usb_vid;
  std::optional<std::uint16_t> usb_pid;
  std::optional<std::string> usb_manufacturer;
  std::optional<std::string> usb_product;
  std::optional<std::string> usb_serial_number;
  std::optional<std::string> ble_name;
  std::optional<std::string> ble_address;
  std::optional<std::string> tcp_host;
  std::optional<std::uint16_t> tcp_port;
  std::optional<std::int32_t> phidget_device_id;
  std::optional<std::int32_t> phidget_serial;
};

// One detected device, as discovery passes and connectors' own listings report it.
struct DiscoveredDevice {
  std::string id;
  DeviceChannel channel = DeviceChannel::usb_serial;
  DiscoveryConfidence confidence = DiscoveryConfidence::unknown;
  std::string display_name;
  std::optional<std::string> fingerprint_id;
  DiscoveredDeviceRaw raw;
  std::optional<std::string> suggested_protocol;
};

// Every absent value is written as null, never left out; keys in declaration order.
Value device_raw_to_json(const DiscoveredDeviceRaw& raw);
Value device_to_json(const DiscoveredDevice& device);

}  // namespace quillmor::discovery
