/*
 * Merges what the scanners report into one map keyed by device id, then compares it with the
 * stored map to find devices that appeared or vanished. complete_scan_pass builds the fresh map
 * before the lock is taken, and apply_pass does the comparison, the events and the replacement
 * under mutex_. snapshot takes the same lock and returns copies, so its callers can use the list
 * after the lock is released.
 */
#include "discovery/discovery_service.hpp"

#include "discovery/scanners.hpp"
#include "lib/logging.hpp"

namespace quillmor::discovery {

std::vector<DiscoveredDevice> DiscoveryService::snapshot() const {
  std::lock_guard lock(mutex_);
  std::vector<DiscoveredDevice> out;
  out.reserve(devices_.size());
  for (const auto& [id, device] : devices_) out.push_back(device);
  return out;
}

PassCounts DiscoveryService::apply_pass(DeviceMap fresh, bool usb_scan_failed, EventBus& events) {
  std::lock_guard lock(mutex_);
  if (usb_scan_failed) {
    for (const auto& [id, device] : devices_) {
      // try_emplace never overwrites, so an id already in the fresh map keeps its new record.
      // Devices carried over this way count as neither found nor lost.
      if (device.channel == DeviceChannel::usb_serial) fresh.try_emplace(id, device);
    }
  }

  PassCounts counts;
  // Both comparisons need the old devices_, so the map is replaced only after them. With A and B
  // stored and B and C fresh, C is found, A is lost and the total is 2. A device whose details
  // changed under the same id raises no event.
  for (const auto& [id, device] : fresh) {
    if (devices_.contains(id)) continue;
    events.emit("discovery:device-found", device_to_json(device));
    ++counts.found;
    log::info(log::kDiscovery, "device detected", {{"id", id}, {"name", device.display_name}});
  }
  std::vector<DiscoveredDevice> gone;
  for (const auto& [id, device] : devices_) {
    if (!fresh.contains(id)) gone.push_back(device);
  }
  for (const auto& device : gone) {
    events.emit("discovery:device-lost", device_to_json(device));
    ++counts.lost;
    log::info(log::kDiscovery, "device lost", {{"id", device.id}, {"name", device.display_name}});
  }

  devices_ = std::move(fresh);
  counts.total = devices_.size();
  if (counts.found + counts.lost > 0) {
    log::debug(log::kDiscovery, "discovery scan complete",
               {{"found", std::to_string(counts.found)},
                {"lost", std::to_string(counts.lost)},
                {"total", std::to_string(counts.total)}});
  }
  return counts;
}

PassCounts complete_scan_pass(DiscoveryService& service, const Result<std::vector<EnumeratedPort>>& listing,
                              EventBus& events) {
  DeviceMap fresh;
  auto insert = [&fresh](std::vector<DiscoveredDevice> devices) {
    // A later device with the same id replaces the earlier one.
    for (auto& device : devices) fresh.insert_or_assign(device.id, std::move(device));
  };
  if (listing) {
    insert(scan_usb_serial(listing.value()));
  } else {
    log::warn(log::kDiscovery, "USB-serial scan failed", {{"error", listing.error().one_line()}});
  }
  insert(scan_ble());
  insert(scan_modbus());
  insert(scan_phidget());
  return service.apply_pass(std::move(fresh), !listing.ok(), events);
}

}  // namespace quillmor::discovery
