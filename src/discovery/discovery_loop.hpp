#pragma once

#include <chrono>
#include <memory>

#include "discovery/discovery_service.hpp"
#include "discovery/serial_port_enumerator.hpp"
#include "lib/app.hpp"

namespace quillmor::discovery {

struct DiscoveryLoopOptions {
  std::chrono::milliseconds interval{5000};
  // Longest single timer wait; the loop notices between slices that the application has gone,
  // so tearing an application down never waits for a whole interval.
  std::chrono::milliseconds slice{200};
};

// Creates the service with an empty map and starts the discovery loop on the application's async
// runtime: one pass at once, a second right after, then one pass per interval; a pass that
// overruns is followed at once by the passes it missed. The loop keeps a second reference to the
// service and only a weak handle on the application; it runs until the application is gone.
std::shared_ptr<DiscoveryService> start_discovery(const std::shared_ptr<App>& app,
                                                  std::shared_ptr<SerialPortEnumerator> enumerator,
                                                  DiscoveryLoopOptions options = {});

// The same with the system's serial-port enumerator.
std::shared_ptr<DiscoveryService> start_discovery(const std::shared_ptr<App>& app);

}  // namespace quillmor::discovery
