#pragma once

#include <memory>
#include <string_view>

#include "hardware/parsers/line_parser.hpp"
#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// One delimiter character from the profile's text: tab, space and ";" stand for themselves, the
// two characters backslash and t mean tab, anything else is a comma.
char parse_csv_delimiter(std::string_view text);

// The TC4 parser, or the CSV parser with the delimiter from the profile's text.
std::unique_ptr<LineParser> select_line_parser(LineDialect dialect, std::string_view csv_delimiter);

}  // namespace quillmor::hardware
