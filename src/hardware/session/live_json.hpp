#pragma once

#include <optional>

#include "lib/json.hpp"

namespace quillmor::hardware {

// A 32-bit reading as the page should see it: the shortest text that reads back to the same
// float (105.3, not the 105.30000305175781 of its widened double); null when not finite.
Value float_json(float value);
Value float_json(const std::optional<float>& value);
// A 64-bit reading in its shortest round-trip form; null when not finite.
Value double_json(double value);

}  // namespace quillmor::hardware
