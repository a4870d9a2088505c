/*
 * Splits a line at the delimiter and keeps the fields that parse as plausible temperatures;
 * channel names are built separately from the column index.
 */
#include "hardware/parsers/csv_parser.hpp"

#include <string>

#include "hardware/parsers/number_text.hpp"
#include "hardware/parsers/temperature_range.hpp"
#include "lib/text.hpp"

namespace quillmor::hardware {

std::optional<std::vector<ParsedValue>> CsvParser::parse_line(std::string_view line) const {
  line = trim_unicode_whitespace(line);
  if (line.empty()) return std::nullopt;

  std::vector<ParsedValue> values;
  values.reserve(8);
  std::size_t start = 0;
  for (std::size_t column = 0;; ++column) {
    std::size_t end = line.find(delimiter_, start);
    std::string_view field = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    field = trim_unicode_whitespace(field);
    if (!field.empty()) {
      auto number = parse_number_text(field);
      // Skipped fields are counted too, so a channel keeps its number whatever its neighbours
      // hold: "185.2,,abc,190" gives channels 0 and 3.
      if (number && plausible_temperature(*number)) values.push_back({column, *number});
    }
    // Tested after the field is handled, since the last field has no delimiter behind it.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (values.empty()) return std::nullopt;
  return values;
}

std::string CsvParser::channel_id(std::size_t channel) const { return "col" + std::to_string(channel); }

std::string CsvParser::channel_label(std::size_t channel) const { return "Column " + std::to_string(channel); }

}  // namespace quillmor::hardware
