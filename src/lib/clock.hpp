#pragma once

#include <cstdint>

namespace quillmor {

// Wall clock in milliseconds since the Unix epoch; 0 before it.
std::int64_t now_ms();

}  // namespace quillmor
