/*
 * Holds the arithmetic behind a session's readings and reconnects: smoothing a temperature,
 * fitting its slope over a time window, spacing out retries and waiting in a way a stop can cut
 * short. The smoothing and the window keep state between calls, so samples must arrive in time
 * order. The other functions keep none.
 */
#include "hardware/session/signal_processing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace quillmor::hardware {

SmoothingMemory::SmoothingMemory(double factor) : factor_(std::isnan(factor) ? 0.0 : std::clamp(factor, 0.0, 0.99)) {}

float SmoothingMemory::smooth(std::string_view name, float value) {
  std::optional<float>& previous = name == "bt" ? bt_ : name == "et" ? et_ : other_;
  float result = value;
  if (factor_ > 0.0 && previous) {
    // With a factor of 0.8, a previous 100 and a new 110 this gives 110 × 0.2 + 100 × 0.8 = 102.
    result = static_cast<float>(static_cast<double>(value) * (1.0 - factor_) + static_cast<double>(*previous) * factor_);
  }
  previous = result;
  return result;
}

RorWindow::RorWindow(double window_seconds)
    : window_seconds_(std::isnan(window_seconds) ? 1.0 : std::max(window_seconds, 1.0)) {}

float RorWindow::add(double elapsed_seconds, double bean_celsius) {
  pairs_.emplace_back(elapsed_seconds, bean_celsius);
  while (!pairs_.empty() && elapsed_seconds - window_seconds_ > pairs_.front().first) pairs_.pop_front();
  const auto n = pairs_.size();
  if (n < 2) return 0.0f;
  double st = 0, sv = 0, stt = 0, stv = 0;
  for (const auto& [t, v] : pairs_) {
    st += t;
    sv += v;
    stt += t * t;
    stv += t * v;
  }
  const double count = static_cast<double>(n);
  const double den = count * stt - st * st;
  if (std::abs(den) < 1e-9) return 0.0f;
  // The pairs (0 s, 100) and (1 s, 101) give (2 × 101 − 1 × 201) / 1 = 1 degree per second, so 60.
  return static_cast<float>((count * stv - st * sv) / den * 60.0);
}

std::uint64_t backoff_delay_ms(std::uint64_t base_ms, std::uint64_t cap_ms, std::uint32_t attempt) {
  const unsigned shift = std::min<std::uint32_t>(attempt, 16);
  const std::uint64_t factor = std::uint64_t{1} << shift;
  // Dividing first finds an overflow before the multiplication could wrap round to a short delay.
  if (base_ms > std::numeric_limits<std::uint64_t>::max() / factor) return cap_ms;
  const std::uint64_t delay = base_ms * factor;
  return delay > cap_ms ? cap_ms : delay;
}

// The driver gives up once its count exceeds this: with 3 the limit is 2, so the third failure in
// a row ends the session.
std::uint32_t attempt_limit(std::uint32_t max_attempts) { return max_attempts - 1u; }

bool wait_deadline_or_stop(const std::atomic<bool>& stop, std::chrono::nanoseconds duration,
                           std::chrono::milliseconds step) {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    if (std::chrono::steady_clock::now() - start >= duration) return stop.load();
    if (stop.load()) return true;
    std::this_thread::sleep_for(step);
  }
}

}  // namespace quillmor::hardware
