#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connections/roast_sample.hpp"

namespace quillmor::connections {

// One piece of a TC4 answer read as a 32-bit float (sign, decimals, exponent, inf and NaN
// spellings); nothing when the piece is not a number.
std::optional<float> parse_tc4_number(std::string_view piece);

// The numeric fields of an answer line, in order: the line is trimmed and split at every comma;
// pieces that are not numbers are skipped, so later values move up.
std::vector<float> parse_usb_tc4_line(std::string_view line);

// A line is a reading when it has at least three values and the second (environment) and third
// (bean) lie within -50..700 degrees.
bool tc4_reading_accepted(const std::vector<float>& values);

struct PreviousSample {
  float elapsed_seconds;
  float bt_c;
};

// The sample of an accepted line. Values that are not finite are never cast: inlet and stack
// become null, gas and fan 0.
RoastSample build_roast_sample(const std::vector<float>& values, std::uint64_t timestamp_ms, float elapsed_seconds,
                               const std::optional<PreviousSample>& previous);

}  // namespace quillmor::connections
