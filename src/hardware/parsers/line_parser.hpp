#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace quillmor::hardware
