/*
 * Copies a session's shared counters into a plain snapshot and turns that snapshot into JSON. The
 * lock is held for the copy only, so the session's thread does not wait while JSON is built. The
 * state is stored as its name, which the snapshot and the JSON pass on unchanged.
 */
#include "hardware/session/session_diagnostics.hpp"

#include <algorithm>
#include <cmath>

#include "hardware/session/live_json.hpp"

namespace quillmor::hardware {

std::string_view session_state_name(SessionState state) {
  switch (state) {
    case SessionState::idle: return "idle";
    case SessionState::connecting: return "connecting";
    case SessionState::connected: return "connected";
    case SessionState::reconnecting: return "reconnecting";
    case SessionState::disconnected: return "disconnected";
    case SessionState::error: return "error";
  }
  // Reached only by a value outside the enumerators.
  return "idle";
}

// The caller must hold the diagnostics mutex when it passes the shared deque, since this reads it
// in place.
double sample_rate_hz(const std::deque<SteadyInstant>& instants) {
  const auto n = instants.size();
  if (n < 2) return 0.0;
  const auto span_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(instants.back() - instants.front()).count();
  if (span_ns <= 0) return 0.0;
  const double span = static_cast<double>(span_ns) / 1e9;
  // n instants enclose n - 1 intervals: three reads spanning 0.7 s give 2 / 0.7 = 2.857, rounded
  // to 2.86. The checks above keep the span from being zero.
  const double rate = static_cast<double>(n - 1) / span;
  return std::round(rate * 100.0) / 100.0;  // std::round rounds halves away from zero
}

DiagnosticsSnapshot diagnostics_snapshot(SessionDiagnostics& diagnostics) {
  // One lock covers all fields, so the counters and the rate come from the same moment.
  std::lock_guard lock(diagnostics.mutex);
  DiagnosticsSnapshot snapshot;
  snapshot.last_packet = diagnostics.last_packet;
  snapshot.last_sample_ms = diagnostics.last_sample_ms;
  snapshot.sample_rate_hz = sample_rate_hz(diagnostics.sample_instants);
  snapshot.total_samples = diagnostics.total_samples;
  snapshot.dropped_samples = diagnostics.dropped_samples;
  snapshot.reconnects = diagnostics.reconnects;
  snapshot.error_count = diagnostics.error_count;
  snapshot.last_error = diagnostics.last_error;
  snapshot.state = diagnostics.state;
  return snapshot;
}

DiagnosticsSnapshot empty_diagnostics_snapshot() { return DiagnosticsSnapshot{}; }

Value snapshot_to_json(const DiagnosticsSnapshot& snapshot) {
  Value out = Value::object();
  out["lastPacket"] = snapshot.last_packet;
  out["lastSampleMs"] = snapshot.last_sample_ms;
  out["sampleRateHz"] = double_json(snapshot.sample_rate_hz);
  out["totalSamples"] = snapshot.total_samples;
  out["droppedSamples"] = snapshot.dropped_samples;
  out["reconnects"] = snapshot.reconnects;
  out["errorCount"] = snapshot.error_count;
  out["lastError"] = snapshot.last_error ? Value(*snapshot.last_error) : Value(nullptr);
  out["state"] = snapshot.state;
  return out;
}

void set_diagnostics_state(SessionDiagnostics& diagnostics, SessionState state) {
  std::lock_guard lock(diagnostics.mutex);
  diagnostics.state = std::string(session_state_name(state));
}

std::string truncate_last_packet(std::string_view raw) {
  constexpr std::size_t kMaxScalars = 240;
  std::size_t scalars = 0;
  std::size_t i = 0;
  while (i < raw.size()) {
    // The lead byte tells how long a UTF-8 character is; the tests run from the highest bound down
    // because each lower bound also admits the longer forms. A stray continuation byte counts as
    // one character.
    const auto lead = static_cast<unsigned char>(raw[i]);
    std::size_t width = 1;
    if (lead >= 0xF0) {
      width = 4;
    } else if (lead >= 0xE0) {
      width = 3;
    } else if (lead >= 0xC0) {
      width = 2;
    }
    // Testing before the step leaves i on a character boundary: 300 ASCII letters are cut to 240
    // bytes, 300 two-byte characters to 480.
    if (scalars == kMaxScalars) break;
    i += width;
    ++scalars;
  }
  // A character cut off at the end of the input can carry i past the size, hence the min.
  return std::string(raw.substr(0, std::min(i, raw.size())));
}

}  // namespace quillmor::hardware
