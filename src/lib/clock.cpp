/*
 * Reads the system clock, which can step backwards, so later calls may return less.
 */
#include "lib/clock.hpp"

#include <chrono>

namespace quillmor {

std::int64_t now_ms() {
  using namespace std::chrono;
  auto since = system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return duration_cast<milliseconds>(since).count();
}

}  // namespace quillmor
