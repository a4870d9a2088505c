/*
 * Filters the listed ports down to those with a USB identity and has each classified by
 * match_usb_fingerprint, keeping the listing's order. The other scanners return empty lists, so
 * they add nothing to a pass.
 */
#include "discovery/scanners.hpp"

#include "discovery/fingerprints.hpp"

namespace quillmor::discovery {

std::vector<DiscoveredDevice> scan_usb_serial(const std::vector<EnumeratedPort>& ports) {
  std::vector<DiscoveredDevice> devices;
  devices.reserve(ports.size());
  for (const auto& port : ports) {
    if (port.path.find("Bluetooth-Incoming-Port") != std::string::npos) continue;
    // This check keeps the precondition of match_usb_fingerprint, which needs a port with USB ids.
    if (!port.usb) continue;
    devices.push_back(match_usb_fingerprint(port));
  }
  return devices;
}

std::vector<DiscoveredDevice> scan_ble() { return {}; }
std::vector<DiscoveredDevice> scan_modbus() { return {}; }
std::vector<DiscoveredDevice> scan_phidget() { return {}; }

}  // namespace quillmor::discovery
