#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <functional>
#include <string>
#include <thread>

#include "connections/roast_sample.hpp"
#include "connections/serial_link.hpp"
#include "lib/event_bus.hpp"

namespace quillmor::connections {

using std::chrono::milliseconds;

// The driver's waits. Production uses the defaults; tests shrink them.
struct DriverTimings {
  milliseconds handshake_settle{1800};  // after opening, before "UNITS;C" (the board resets)
  milliseconds handshake_tail{200};     // after "UNITS;C", before polling
  milliseconds poll_period{1000};       // at most one "READ" per period
  milliseconds line_deadline{1000};     // how long one answer line may take
  milliseconds delay_unit{1000};        // one second of the reconnect delay
  milliseconds stop_slice{100};         // longest sleep between checks of the stop flag
};

// Every wait of the driver goes through this; tests record the waits instead of sleeping.
using Sleeper = std::function<void(milliseconds)>;

// What a driver thread needs besides its port and stop flag. Start-up hands in the system's
// opener; tests their own ports.
struct DriverSettings {
  LinkOpener open;
  DriverTimings timings;
  Sleeper sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
};

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// Sends "roast:connection" for the port.
void emit_connection_event(EventBus& events, ConnectionEventKind kind, const std::string& port,
                           std::optional<std::string> message);

// Sleeps the duration in slices of at most `slice`, checking the flag before each; returns as
// soon as it is set.
void sleep_unless_stopped(milliseconds duration, const std::atomic<bool>& stop, milliseconds slice,
                          const Sleeper& sleep);

// The body of the thread "usb-serial:<port>": connects, polls the TC4 device once a period,
// emits samples and connection events, reconnects with a growing delay, and ends with one
// "disconnected" once the stop flag is seen.
void usb_serial_driver_loop(const std::shared_ptr<EventBus>& events, const std::string& port, const StopFlag& stop,
                            const DriverSettings& settings = {});

}  // namespace quillmor::connections
