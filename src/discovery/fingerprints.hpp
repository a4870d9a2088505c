#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "discovery/discovered_device.hpp"
#include "discovery/serial_port_enumerator.hpp"

namespace quillmor::discovery {

// A known roaster model. The USB scan reads only id, display name, transport and the USB ids;
// the other columns describe the machine for scanners that report nothing yet.
struct DeviceFingerprint {
  std::string_view id;
  std::string_view display_name;
  std::string_view manufacturer;
  std::string_view models;  // comma-separated
  std::string_view transport;
  std::string_view ble_name_prefix;  // empty when none
  std::string_view default_host;     // empty when none
  std::uint16_t usb_vid;             // 0: the machine has no USB identity
  std::uint16_t usb_pid;
  std::uint16_t default_tcp_port;    // 0 when none
};

// A USB-to-serial bridge chip that roasters commonly carry.
struct UsbSerialChip {
  std::uint16_t vid;
  std::uint16_t pid;
  std::string_view name;
};

std::span<const DeviceFingerprint> device_fingerprints();
std::span<const UsbSerialChip> usb_serial_chips();

// Classifies one USB serial port into a device record: known roaster, probable bridge chip, or
// unknown. The port must carry USB ids.
DiscoveredDevice match_usb_fingerprint(const EnumeratedPort& port);

}  // namespace quillmor::discovery
