#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace quillmor::hardware {

enum class SessionState : std::uint8_t { idle, connecting, connected, reconnecting, disconnected, error };

std::string_view session_state_name(SessionState state);

using SteadyInstant = std::chrono::steady_clock::time_point;

// One session's counters, shared by its thread and the supervisor's commands. Every access holds
// `mutex` only for the copy or the update.
struct SessionDiagnostics {
  std::mutex mutex;
  std::string last_packet;
  std::deque<SteadyInstant> sample_instants;  // reads with readings of the last 10 seconds
  std::optional<std::string> last_error;
  std::string state = "idle";
  std::uint64_t last_sample_ms = 0;
  std::uint64_t total_samples = 0;
  std::uint64_t dropped_samples = 0;
  std::uint64_t reconnects = 0;
  std::uint64_t error_count = 0;
};

// The plain copy that events, commands and the bundle carry.
struct DiagnosticsSnapshot {
  std::string last_packet;
  std::uint64_t last_sample_ms = 0;
  double sample_rate_hz = 0.0;
  std::uint64_t total_samples = 0;
  std::uint64_t dropped_samples = 0;
  std::uint64_t reconnects = 0;
  std::uint64_t error_count = 0;
  std::optional<std::string> last_error;
  std::string state;  // empty in the snapshot of no session
};

// Reads with readings per second over the kept instants, rounded to two decimals.
double sample_rate_hz(const std::deque<SteadyInstant>& instants);

DiagnosticsSnapshot diagnostics_snapshot(SessionDiagnostics& diagnostics);
// The answer when no session exists: empty texts, no error, every number 0.
DiagnosticsSnapshot empty_diagnostics_snapshot();
Value snapshot_to_json(const DiagnosticsSnapshot& snapshot);

void set_diagnostics_state(SessionDiagnostics& diagnostics, SessionState state);

// At most the first 240 Unicode scalar values of a raw packet (never a split character).
std::string truncate_last_packet(std::string_view raw);

}  // namespace quillmor::hardware
