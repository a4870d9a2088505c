#pragma once

#include "hardware/parsers/line_parser.hpp"

namespace quillmor::hardware {

// A logger that prints one delimited line per reading; every plausible temperature is a column.
class CsvParser final : public LineParser {
 public:
  explicit CsvParser(char delimiter) : delimiter_(delimiter) {}
  std::optional<std::vector<ParsedValue>> parse_line(std::string_view line) const override;
  std::optional<std::string> poll_command() const override { return std::nullopt; }
  // A column's channel is its index from 0: "col<n>", "Column <n>".
  std::string channel_id(std::size_t channel) const override;
  std::string channel_label(std::size_t channel) const override;
  char delimiter() const { return delimiter_; }

 private:
  char delimiter_;
};

}  // namespace quillmor::hardware
