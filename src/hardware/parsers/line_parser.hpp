#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// One number found in a line, with the channel it becomes.
struct ParsedValue {
  std::string id;
  std::string label;
  double value = 0;
};

// Turns one text line of a device into readings. Lines are given as read, line end included.
class LineParser {
 public:
  virtual ~LineParser() = default;
  // Absent when the line holds nothing usable.
  virtual std::optional<std::vector<ParsedValue>> parse_line(std::string_view line) const = 0;
  // Written to the device before each read, when the dialect polls.
  virtual std::optional<std::string> poll_command() const = 0;
};

// One delimiter character from the profile's text: tab, space and ";" stand for themselves, the
// two characters backslash and t mean tab, anything else is a comma.
char parse_csv_delimiter(std::string_view text);

// The TC4 parser, or the CSV parser with the delimiter from the profile's text.
std::unique_ptr<LineParser> select_line_parser(LineDialect dialect, std::string_view csv_delimiter);

}  // namespace quillmor::hardware
