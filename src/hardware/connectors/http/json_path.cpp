#include "hardware/connectors/http/json_path.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "lib/bounded_json.hpp"
#include "lib/text.hpp"

namespace quillmor::hardware {
namespace {

struct PathSegment {
  std::string_view key;
  std::optional<std::size_t> index;
};

// A non-negative decimal index; a leading "+" is allowed, anything else is no index step.
std::optional<std::size_t> parse_index(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

PathSegment split_segment(std::string_view segment) {
  const auto bracket = segment.find('[');
  if (bracket == std::string_view::npos) return {segment, std::nullopt};
  PathSegment out{segment.substr(0, bracket), std::nullopt};
  // The index runs up to the segment's last character, where the "]" is expected but not checked.
  if (bracket + 1 < segment.size()) out.index = parse_index(segment.substr(bracket + 1, segment.size() - bracket - 2));
  return out;
}

}  // namespace

const Json* json_lookup_path(const Json& document, std::string_view path) {
  const Json* current = &document;
  while (true) {
    const auto dot = path.find('.');
    const auto segment = split_segment(path.substr(0, dot));
    if (!segment.key.empty()) {
      if (!current->is_object()) return nullptr;
      const auto found = current->find(segment.key);
      if (found == current->end()) return nullptr;
      current = &*found;
    }
    if (segment.index) {
      if (!current->is_array() || current->size() <= *segment.index) return nullptr;
      current = &(*current)[*segment.index];
    }
    if (dot == std::string_view::npos) return current;
    path.remove_prefix(dot + 1);
  }
}

std::optional<double> json_reading_value(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < kJsonReadingMin || number > kJsonReadingMax) return std::nullopt;
  return number;
}

std::variant<Json, std::string> parse_device_json(std::string_view text) {
  if (json_nesting_depth(text) > kMaxJsonDepth) return json_depth_problem();
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& error) {
    // The library's text is "[json.exception...] parse error at line L, column C: <message>";
    // devices' users read the message and where it stands.
    std::string message = error.what();
    if (const auto colon = message.find(": "); colon != std::string::npos) message = message.substr(colon + 2);
    message = bounded_excerpt(message);
    // Line from 1; column: the bytes of that line up to and including the one where reading stopped.
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < error.byte; ++i) {
      if (i < text.size() && text[i] == '\n' && i + 1 < error.byte) {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
  } catch (const Json::exception& error) {
    // A number past what a double holds ("number overflow parsing '999...'") is as unreadable as
    // a syntax error: one bad message, never a fault that ends the session.
    std::string_view message = error.what();
    if (const auto bracket = message.find("] "); message.starts_with('[') && bracket != std::string_view::npos) {
      message.remove_prefix(bracket + 2);
    }
    return bounded_excerpt(message);
  }
}

std::string first_characters(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  for (std::size_t count = 0; at < text.size() && count < limit; ++count) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

}  // namespace quillmor::hardware
