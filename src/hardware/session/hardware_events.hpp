#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/connectors/base/connector_error.hpp"
#include "hardware/session/session_diagnostics.hpp"
#include "lib/event_bus.hpp"
#include "lib/json.hpp"

namespace quillmor {
struct App;
}

namespace quillmor::hardware {

inline constexpr std::string_view kSamplesEvent = "hardware:samples";
inline constexpr std::string_view kTickEvent = "roast:tick";
inline constexpr std::string_view kStatusEvent = "hardware:status";
inline constexpr std::string_view kErrorEvent = "hardware:error";
inline constexpr std::string_view kDiagnosticsEvent = "hardware:diagnostics";

// Sessions hold the application weakly: a session never keeps the application alive, and once
// the application is going away its events are simply dropped.
using AppHandle = std::weak_ptr<App>;

// Sends an event to every window; a failed send is dropped without a word. The bus only queues
// the event for each window, so the reading thread never waits on the page.
void emit_event(const AppHandle& app, std::string_view name, const Value& payload);
// Sends events that belong together (one reading's channels and tick) as one group, in order.
void emit_events(const AppHandle& app, std::vector<EventBus::Emitted> events);

// "hardware:status" {state, connector, message}. Changes no counter and no state.
void emit_hardware_status(const AppHandle& app, std::string_view status_name, SessionState state,
                          const std::optional<std::string>& message);

// Counts the error in the session's diagnostics, sends "hardware:error" {kind, detail} and logs it.
void emit_hardware_error(const AppHandle& app, SessionDiagnostics& diagnostics, const ConnectorError& error);

}  // namespace quillmor::hardware
