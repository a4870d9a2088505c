/*
 * Turns one comma-separated text line from the roaster into a RoastSample. The steps run in order:
 * parse_usb_tc4_line collects the numbers, tc4_reading_accepted judges them, and
 * build_roast_sample picks values by position, which needs at least three. The previous sample
 * serves only for the rate of rise.
 */
#include "connections/tc4_line.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "lib/text.hpp"

namespace quillmor::connections {
namespace {

// Gives a whole percentage from 0 to 100: 42.5 becomes 43, -3 becomes 0 and 130 becomes 100. NaN
// is taken out first, since clamp would let it through and its conversion to an integer is
// undefined.
std::uint16_t percent(float value) {
  if (std::isnan(value)) return 0;
  float rounded = std::round(value);  // halves away from zero
  return static_cast<std::uint16_t>(std::clamp(rounded, 0.0f, 100.0f));
}

std::optional<float> finite_or_null(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// NaN fails both comparisons, so it counts as out of range.
bool in_range(float value) { return value >= -50.0f && value <= 700.0f; }

}  // namespace

std::optional<float> parse_tc4_number(std::string_view piece) {
  std::string_view body = piece;
  bool plus = false;
  if (!body.empty() && body.front() == '+') {
    plus = true;
    body.remove_prefix(1);
  }
  // from_chars takes no leading plus, hence the stripping above; without this check "+-5" would
  // then read as -5.
  if (body.empty() || (plus && body.front() == '-')) return std::nullopt;
  // from_chars also reads "nan(...)", which is no number on the wire.
  if (body.find('(') != std::string_view::npos) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  // The whole piece must be used up, so "12x" is refused rather than read as 12.
  if (end != body.data() + body.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large reads as infinity and too small as zero, as a float parse of the same text would.
    std::string copy(body);
    return static_cast<float>(std::strtod(copy.c_str(), nullptr));
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::vector<float> parse_usb_tc4_line(std::string_view line) {
  std::vector<float> values;
  std::string_view rest = trim_unicode_whitespace(line);
  while (true) {
    auto comma = rest.find(',');
    std::string_view piece = trim_unicode_whitespace(rest.substr(0, comma));
    if (auto value = parse_tc4_number(piece)) values.push_back(*value);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return values;
}

bool tc4_reading_accepted(const std::vector<float>& values) {
  return values.size() >= 3 && in_range(values[1]) && in_range(values[2]);
}

RoastSample build_roast_sample(const std::vector<float>& values, std::uint64_t timestamp_ms, float elapsed_seconds,
                               const std::optional<PreviousSample>& previous) {
  RoastSample sample;
  sample.timestamp_ms = timestamp_ms;
  sample.elapsed_seconds = elapsed_seconds;
  sample.et_c = values.at(1);
  sample.bt_c = values.at(2);
  if (values.size() >= 4) sample.inlet_c = finite_or_null(values[3]);
  if (values.size() >= 5) sample.stack_c = finite_or_null(values[4]);
  if (values.size() >= 7) {
    sample.gas_pct = percent(values[5]);
    sample.fan_pct = percent(values[6]);
  }
  if (previous) {
    float dt = elapsed_seconds - previous->elapsed_seconds;
    // A gap of 10 ms or less, or a clock that went back, leaves the rate at 0 instead of dividing
    // by almost nothing. From 180 to 181 degrees in 2 seconds gives 1 / 2 * 60 = 30 per minute.
    if (dt > 0.01f) sample.ror_c_per_min = (sample.bt_c - previous->bt_c) / dt * 60.0f;
  }
  return sample;
}

}  // namespace quillmor::connections
