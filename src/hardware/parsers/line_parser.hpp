#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// One number found in a line and the channel it becomes; the parser names the channel. Reading a
// line makes no texts: only the samples that leave the connector carry the channel's names.
struct ParsedValue {
  std::size_t channel = 0;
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
  // The id and the display name of a channel of parse_line's values.
  virtual std::string channel_id(std::size_t channel) const = 0;
  virtual std::string channel_label(std::size_t channel) const = 0;
};

// One delimiter character from the profile's text: tab, space and ";" stand for themselves, the
// two characters backslash and t mean tab, anything else is a comma.
char parse_csv_delimiter(std::string_view text);

// The TC4 parser, or the CSV parser with the delimiter from the profile's text.
std::unique_ptr<LineParser> select_line_parser(LineDialect dialect, std::string_view csv_delimiter);

}  // namespace quillmor::hardware
