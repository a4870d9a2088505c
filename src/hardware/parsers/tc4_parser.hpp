#pragma once

#include "hardware/parsers/line_parser.hpp"

namespace quillmor::hardware {

// A TC4-style board answers "READ" with: ambient, channels 1 to 4, then heater, fan and setpoint.
class Tc4Parser final : public LineParser {
 public:
  std::optional<std::vector<ParsedValue>> parse_line(std::string_view line) const override;
  std::optional<std::string> poll_command() const override { return std::string("READ\n"); }
  std::string channel_id(std::size_t channel) const override;
  std::string channel_label(std::size_t channel) const override;
};

}  // namespace quillmor::hardware
