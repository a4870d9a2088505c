#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>

namespace quillmor::hardware {

// Exponential smoothing of the bean and exhaust temperatures, one memory per signal name.
class SmoothingMemory {
 public:
  explicit SmoothingMemory(double factor);  // clamped to [0, 0.99]
  double factor() const { return factor_; }
  // value × (1 − f) + previous × f once a previous value exists; the value itself otherwise.
  float smooth(std::string_view name, float value);

 private:
  double factor_;
  std::optional<float> bt_;
  std::optional<float> et_;
  std::optional<float> other_;
};

// The rate of rise: the least-squares slope of the smoothed bean temperature over the last
// window, in degrees per minute.
class RorWindow {
 public:
  explicit RorWindow(double window_seconds);  // at least 1
  // Adds a pair, drops what fell out of the window and answers the slope × 60 (0 with fewer than
  // two pairs or a degenerate spread of instants).
  float add(double elapsed_seconds, double bean_celsius);
  std::size_t size() const { return pairs_.size(); }

 private:
  double window_seconds_;
  std::deque<std::pair<double, double>> pairs_;
};

// Reconnect back-off: base × 2^min(attempt, 16), the cap when that overflows or exceeds it.
std::uint64_t backoff_delay_ms(std::uint64_t base_ms, std::uint64_t cap_ms, std::uint32_t attempt);
// maxAttempts − 1 with unsigned wrap-around: 0 means no practical limit.
std::uint32_t attempt_limit(std::uint32_t max_attempts);

// Waits for the duration in steps, answering early (true) when a stop is asked for; at the end
// answers the flag's value. A wait thus lasts the duration rounded up to whole steps.
bool wait_deadline_or_stop(const std::atomic<bool>& stop, std::chrono::nanoseconds duration,
                           std::chrono::milliseconds step = std::chrono::milliseconds(50));

}  // namespace quillmor::hardware
