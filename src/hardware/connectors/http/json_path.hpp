#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/json.hpp"

namespace quillmor::hardware {

// The value at a dotted path ("data.temps[1]", "[0].bt", "grid[2].[0]"), or null when the path
// finds nothing. Each segment is a key, an index in brackets, or both; an empty segment does
// nothing, so the empty path is the whole document.
const Json* json_lookup_path(const Json& document, std::string_view path);

// Temperatures outside these bounds are sensor faults or unmapped fields, whatever the channel.
inline constexpr double kJsonReadingMin = -50.0;
inline constexpr double kJsonReadingMax = 1200.0;

// The reading a mapped value gives: a JSON number (never a string that holds one) that is finite
// and within the bounds above.
std::optional<double> json_reading_value(const Json& value);

// One JSON document from a device, or the reader's complaint as "<message> at line L column C".
std::variant<Json, std::string> parse_device_json(std::string_view text);

// The first `limit` characters (Unicode scalar values) of UTF-8 text.
std::string first_characters(std::string_view text, std::size_t limit);

}  // namespace quillmor::hardware
