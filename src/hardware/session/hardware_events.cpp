#include "hardware/session/hardware_events.hpp"

#include "lib/app.hpp"
#include "lib/logging.hpp"
#include "lib/text.hpp"

namespace quillmor::hardware {

void emit_event(const AppHandle& app, std::string_view name, const Value& payload) {
  auto live = app.lock();
  if (!live) return;
  try {
    live->events.emit(name, payload);
  } catch (...) {
    // A window that cannot take the event does not stop the session.
  }
}

void emit_events(const AppHandle& app, std::vector<EventBus::Emitted> events) {
  auto live = app.lock();
  if (!live) return;
  try {
    live->events.emit_group(std::move(events));
  } catch (...) {
    // As for a single event: the session goes on.
  }
}

void emit_hardware_status(const AppHandle& app, std::string_view status_name, SessionState state,
                          const std::optional<std::string>& message) {
  Value payload = Value::object();
  payload["state"] = std::string(session_state_name(state));
  payload["connector"] = std::string(status_name);
  payload["message"] = message ? Value(*message) : Value(nullptr);
  emit_event(app, kStatusEvent, payload);
}

void emit_hardware_error(const AppHandle& app, SessionDiagnostics& diagnostics, const ConnectorError& error) {
  const std::string text = error.text();
  {
    std::lock_guard lock(diagnostics.mutex);
    diagnostics.error_count += 1;
    diagnostics.last_error = text;
  }
  Value payload = Value::object();
  payload["kind"] = std::string(connector_error_code(error.kind));
  payload["detail"] = error.message;
  emit_event(app, kErrorEvent, payload);
  // Error texts may quote what a device sent: the log keeps a bounded, escaped excerpt.
  log::warn(log::kHardware, "hardware error",
            {{"code", std::string(connector_error_code(error.kind))}, {"error", bounded_excerpt(text, 400)}});
}

}  // namespace quillmor::hardware
