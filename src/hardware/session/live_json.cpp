#include "hardware/session/live_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quillmor::hardware {

Value float_json(float value) {
  if (!std::isfinite(value)) return Value(nullptr);
  // The double nearest to the float's shortest decimal text prints as that text again, so the
  // JSON writer needs no special case.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return Value(static_cast<double>(value));
  return Value(std::strtod(std::string(buffer, end).c_str(), nullptr));
}

Value float_json(const std::optional<float>& value) { return value ? float_json(*value) : Value(nullptr); }

Value double_json(double value) {
  if (!std::isfinite(value)) return Value(nullptr);
  return Value(value);
}

}  // namespace quillmor::hardware
