#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "discovery/discovered_device.hpp"
#include "discovery/serial_port_enumerator.hpp"
#include "lib/event_bus.hpp"

namespace quillmor::discovery {

using DeviceMap = std::unordered_map<std::string, DiscoveredDevice>;

// What one pass changed.
struct PassCounts {
  std::size_t found = 0;
  std::size_t lost = 0;
  std::size_t total = 0;
};

// The devices of the last completed pass, shared under the state key `svc`.
//
// The lock is a plain mutex rather than an awaitable one: its holders only copy or swap the map
// and hand events to the bus (which queues them), so no holder ever waits on a device or the
// network and a worker never waits long for it.
class DiscoveryService {
 public:
  // Every known device, in map order.
  std::vector<DiscoveredDevice> snapshot() const;

  // Replaces the stored devices by a pass's fresh ones and announces the difference, under the
  // lock, so a snapshot taken after an event already holds its change. When the USB scan failed,
  // the USB-serial devices already known are kept: one transient enumeration error must not
  // report every roaster lost (and make the page stop a live connection).
  PassCounts apply_pass(DeviceMap fresh, bool usb_scan_failed, EventBus& events);

 private:
  mutable std::mutex mutex_;
  DeviceMap devices_;
};

// Builds a pass's fresh map from the listing (or its failure) and the other scanners, then applies
// it. Logs a failed listing.
PassCounts complete_scan_pass(DiscoveryService& service, const Result<std::vector<EnumeratedPort>>& listing,
                              EventBus& events);

}  // namespace quillmor::discovery
