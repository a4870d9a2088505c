/*
 * Parses a comma-separated reply in which the position of a field decides its channel. The number
 * syntax of the whole line is checked first, and only then are single implausible temperatures
 * left out. The values that remain keep their position as channel number, which later indexes the
 * id and label tables.
 */
#include "hardware/parsers/tc4_parser.hpp"

#include <array>

#include "hardware/parsers/number_text.hpp"
#include "hardware/parsers/temperature_range.hpp"
#include "lib/text.hpp"

namespace quillmor::hardware {
namespace {

constexpr std::size_t kMaxNumbers = 8;

bool is_token_end(char c) { return c == ',' || c == ' ' || (c >= '\t' && c <= '\r'); }

using namespace std::string_view_literals;
// The position in this table is the channel number, so it must keep the order of the reply and of
// kLabels.
constexpr std::array<std::string_view, kMaxNumbers> kIds{"ambient"sv, "ch1"sv,    "ch2"sv, "ch3"sv,
                                                         "ch4"sv,     "heater"sv, "fan"sv, "setpoint"sv};
constexpr std::array<std::string_view, kMaxNumbers> kLabels{"Ambient"sv,   "Channel 1"sv, "Channel 2"sv, "Channel 3"sv,
                                                            "Channel 4"sv, "heater"sv,    "fan"sv,       "setpoint"sv};

}  // namespace

std::optional<std::vector<ParsedValue>> Tc4Parser::parse_line(std::string_view line) const {
  line = trim_unicode_whitespace(line);
  if (line.empty()) return std::nullopt;

  // Echoes, comments and status lines do not start with a number.
  std::size_t first_end = 0;
  while (first_end < line.size() && !is_token_end(line[first_end])) ++first_end;
  // When the token is the whole first field, the field check below decides for both.
  const bool token_is_first_field = first_end == line.size() || line[first_end] == ',';
  // Passing this check does not accept the line: "12 abc,3,4" gets through on its first token,
  // then fails in the loop on the field "12 abc".
  if (!token_is_first_field && !parse_number_text(line.substr(0, first_end))) return std::nullopt;

  std::array<double, kMaxNumbers> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = line.find(',', start);
    std::string_view field = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    auto number = parse_number_text(trim_unicode_whitespace(field));
    // One empty or non-numeric field drops the line, where CsvParser would skip just that field.
    if (!number) return std::nullopt;
    // Fields past the eighth must still be numbers, but their values are not stored.
    if (count < kMaxNumbers) numbers[count] = *number;
    ++count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count < 3) return std::nullopt;
  count = std::min(count, kMaxNumbers);

  std::vector<ParsedValue> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Temperatures must be plausible; heater, fan and setpoint are taken as they are.
    if (i < 5 && !plausible_temperature(numbers[i])) continue;
    // The index is the original position: "22,185,-200,190" loses channel 2, and 190 stays channel
    // 3.
    values.push_back({i, numbers[i]});
  }
  if (values.empty()) return std::nullopt;
  return values;
}

std::string Tc4Parser::channel_id(std::size_t channel) const {
  return channel < kMaxNumbers ? std::string(kIds[channel]) : std::string();
}

std::string Tc4Parser::channel_label(std::size_t channel) const {
  return channel < kMaxNumbers ? std::string(kLabels[channel]) : std::string();
}

}  // namespace quillmor::hardware
