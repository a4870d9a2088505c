#include "connections/connection_manager.hpp"

#include <sys/stat.h>

#include <system_error>

#include "hardware/session/thread_name.hpp"
#include "lib/logging.hpp"

namespace quillmor::connections {
namespace {

// Whether two port paths name one device: a port is often known under several names (the kernel's
// node, a /dev/serial/by-id link), and only one program may hold it. A path that cannot be looked
// at names only itself.
bool same_port_device(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (a.empty() || b.empty()) return false;
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

ConnectionManager::ConnectionManager(DriverSettings settings) : settings_(std::move(settings)) {}


ConnectionManager::~ConnectionManager() {
  if (slot_ && slot_->thread.joinable()) slot_->thread.detach();
}

void ConnectionManager::stop_connection(ActiveUsbConnection& connection) {
  connection.stop->store(true);
  // A driver that ended by a fault has ended all the same; its outcome is not looked at.
  if (connection.thread.joinable() && connection.thread.get_id() != std::this_thread::get_id()) {
    connection.thread.join();
  }
}

void ConnectionManager::stop_active_connection() {
  std::optional<ActiveUsbConnection> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(slot_);
  }
  if (taken) stop_connection(*taken);
}

Status ConnectionManager::start_usb(std::shared_ptr<EventBus> events, const std::string& port) {
  stop_active_connection();

  ActiveUsbConnection fresh{port, std::make_shared<std::atomic<bool>>(false), {}};
  try {
    fresh.thread = std::thread([events = std::move(events), port, stop = fresh.stop, settings = settings_] {
      const std::string name = "usb-serial:" + port;
      hardware::name_current_thread(name);
      log::debug(log::kUsbSerial, "usb-serial driver thread started", {{"thread", name}});
      usb_serial_driver_loop(events, port, stop, settings);
    });
  } catch (const std::system_error& e) {
    return Error(e.what()).context("spawn usb-serial driver thread");
  }

  std::optional<ActiveUsbConnection> replaced;
  {
    std::lock_guard lock(mutex_);
    replaced.swap(slot_);
    slot_ = std::move(fresh);
  }
  if (replaced) stop_connection(*replaced);
  return {};
}

bool ConnectionManager::release_port(const std::string& port) {
  std::optional<ActiveUsbConnection> taken;
  {
    std::lock_guard lock(mutex_);
    if (!slot_ || !same_port_device(slot_->port, port)) return false;
    taken.swap(slot_);
  }
  log::info(log::kUsbSerial, "usb-serial connection released for a hardware session", {{"port", taken->port}});
  stop_connection(*taken);
  return true;
}

std::optional<std::string> ConnectionManager::active_port() const {
  std::lock_guard lock(mutex_);
  if (!slot_) return std::nullopt;
  return slot_->port;
}

}  // namespace quillmor::connections
