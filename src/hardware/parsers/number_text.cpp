#include "hardware/parsers/number_text.hpp"

#include <charconv>
#include <cstdlib>
#include <string>

namespace quillmor::hardware {

std::optional<double> parse_number_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (stop != end || ec == std::errc::invalid_argument) return std::nullopt;
  // from_chars also reads "nan(...)", which no device means as a number.
  if (text.back() == ')') return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Past the range of a double: the nearest value (infinity or zero), as the C library gives it.
    std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
  }
  return value;
}

}  // namespace quillmor::hardware
