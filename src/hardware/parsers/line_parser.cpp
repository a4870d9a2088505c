/*
 * Turns a delimiter text into one separator character, with a comma for empty or unlisted text.
 */
#include "hardware/parsers/line_parser.hpp"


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

}  // namespace quillmor::hardware
