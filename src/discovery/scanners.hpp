#pragma once

#include <vector>

#include "discovery/discovered_device.hpp"
#include "discovery/serial_port_enumerator.hpp"

namespace quillmor::discovery {

// The USB serial ports among the listed ones, classified. Bluetooth's incoming port and ports
// without USB ids are left out.
std::vector<DiscoveredDevice> scan_usb_serial(const std::vector<EnumeratedPort>& ports);

// Steps of every pass that find nothing yet.
std::vector<DiscoveredDevice> scan_ble();
std::vector<DiscoveredDevice> scan_modbus();
std::vector<DiscoveredDevice> scan_phidget();

}  // namespace quillmor::discovery
