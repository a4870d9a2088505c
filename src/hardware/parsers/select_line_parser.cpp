/*
 * Picks the parser for a line dialect and turns the profile's delimiter text into the character
 * the CSV parser splits on.
 */
#include "hardware/parsers/select_line_parser.hpp"

#include "hardware/parsers/csv_parser.hpp"
#include "hardware/parsers/tc4_parser.hpp"

namespace quillmor::hardware {

char parse_csv_delimiter(std::string_view text) {
  if (text.size() == 1) {
    switch (text.front()) {
      case '\t': return '\t';
      case ' ': return ' ';
      case ';': return ';';
      default: return ',';
    }
  }
  if (text == "\\t") return '\t';
  return ',';
}

std::unique_ptr<LineParser> select_line_parser(LineDialect dialect, std::string_view csv_delimiter) {
  // The delimiter text plays no part here; any other dialect falls through to CSV.
  if (dialect == LineDialect::tc4_ascii) return std::make_unique<Tc4Parser>();
  return std::make_unique<CsvParser>(parse_csv_delimiter(csv_delimiter));
}

}  // namespace quillmor::hardware
