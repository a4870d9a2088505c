#pragma once

#include <optional>
#include <string_view>

namespace quillmor::hardware {

// A decimal number as devices write it: optional sign, digits with an optional fraction (either
// side of the point may be empty, not both), optional exponent; "inf", "infinity" and "nan" in any
// letter case. No blanks, thousands separators or hexadecimal. Too large a value reads as infinity.
std::optional<double> parse_number_text(std::string_view text);

}  // namespace quillmor::hardware
