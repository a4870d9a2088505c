#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/session/hardware_events.hpp"
#include "hardware/profile/profile.hpp"
#include "hardware/session/session_diagnostics.hpp"

namespace quillmor::hardware {

using ConnectorMaker = std::function<std::unique_ptr<Connector>(const HardwareProfile&)>;

// The loop's fixed steps. Tests shorten them; the program uses the defaults.
struct SessionTiming {
  std::chrono::milliseconds wait_step{50};         // how often waits look at the stop flag
  std::chrono::milliseconds min_read_interval{50};  // the shortest read period
  std::chrono::milliseconds diagnostics_every{1000};
};

// Everything a session thread is given at start; the stop flag and the diagnostics are shared
// with the supervisor.
struct SessionContext {
  AppHandle app;
  HardwareProfile profile;
  bool primary = true;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<SessionDiagnostics> diagnostics;
  SessionTiming timing;
  ConnectorMaker make_connector;  // empty: the factory
};

// The whole body of a session thread: builds the connector, connects with back-off, reads at the
// profile's period, emits samples, ticks, status, errors and diagnostics, and returns when the
// session ends (a stop, a fatal error or an exhausted reconnect policy).
void hardware_driver_loop(SessionContext context);

}  // namespace quillmor::hardware
