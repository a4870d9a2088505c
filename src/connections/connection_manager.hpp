#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "connections/usb_serial_driver.hpp"
#include "lib/error.hpp"
#include "lib/event_bus.hpp"

namespace quillmor::connections {

// Owns the one USB-serial connection that may run at a time; shared under the state key `mgr`.
// The slot's mutex is held only to take, store or copy the slot, never while a driver is joined,
// so a slow driver never blocks another command's access to it.
class ConnectionManager {
 public:
  explicit ConnectionManager(DriverSettings settings);
  // Releasing the manager neither stops nor waits for a running driver: its thread is detached.
  ~ConnectionManager();
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  // Takes the active connection out, sets its stop flag and waits for its thread. Blocks for up to
  // the driver's longest reaction to its flag (about 2 seconds, during the handshake).
  void stop_active_connection();

  // Stops whatever runs, then starts the driver thread "usb-serial:<port>" and stores it as the
  // active connection; a connection another start stored meanwhile is stopped. Fails with
  // "spawn usb-serial driver thread" when the system refuses the thread (the slot is then empty).
  Status start_usb(std::shared_ptr<EventBus> events, const std::string& port);

  // The active connection's port, or nothing.
  std::optional<std::string> active_port() const;

  // Stops the active connection when its port is the device at `port` (under any of its names),
  // so that a hardware test or session can open that device; any other connection runs on.
  // Answers whether one was stopped. Blocks as stop_active_connection does.
  bool release_port(const std::string& port);

 private:
  struct ActiveUsbConnection {
    std::string port;
    StopFlag stop;
    std::thread thread;
  };
  static void stop_connection(ActiveUsbConnection& connection);

  DriverSettings settings_;
  mutable std::mutex mutex_;
  std::optional<ActiveUsbConnection> slot_;
};

}  // namespace quillmor::connections
