/*
 * Parses a log filter text into directives and decides from them whether a message of a given
 * target and level passes. Filter::parse splits the text at commas and refuses it as a whole if
 * one part is malformed; enabled then picks the longest directive target that covers the message's
 * target. text writes the directives back in a form that parse accepts.
 */
#include "lib/log_filter.hpp"

#include <algorithm>
#include <cctype>

namespace quillmor::log {
namespace {

std::string trim(std::string_view s) {
  auto begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(begin, end - begin + 1));
}

// Accepts names in either case, or digits that run opposite to the enum: "5" is trace, whose value
// is 0, and "0" is off, whose value is 5.
std::optional<Level> parse_level(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "trace" || lower == "5") return Level::trace;
  if (lower == "debug" || lower == "4") return Level::debug;
  if (lower == "info" || lower == "3") return Level::info;
  if (lower == "warn" || lower == "2") return Level::warn;
  if (lower == "error" || lower == "1") return Level::error;
  if (lower == "off" || lower == "0") return Level::off;
  return std::nullopt;
}

bool valid_target(std::string_view target) {
  if (target.empty()) return false;
  return std::all_of(target.begin(), target.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == ':' || c == '-' || c == '.';
  });
}

bool covers(std::string_view directive_target, std::string_view target) {
  if (target.size() < directive_target.size()) return false;
  if (target.substr(0, directive_target.size()) != directive_target) return false;
  // The rest must begin with "::", so "a::b" covers "a::b::c" but not "a::bc".
  return target.size() == directive_target.size() || target.substr(directive_target.size()).starts_with("::");
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::trace: return "TRACE";
    case Level::debug: return "DEBUG";
    case Level::info: return "INFO";
    case Level::warn: return "WARN";
    case Level::error: return "ERROR";
    case Level::off: return "OFF";
  }
  return "?";
}

std::optional<Filter> Filter::parse(std::string_view text) {
  Filter filter;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    auto comma = text.find(',', pos);
    std::string part = trim(text.substr(pos, comma == std::string_view::npos ? text.size() - pos : comma - pos));
    // One past the end stops the loop. For "a," the position after the comma equals the size, so
    // one more round runs and skips the empty part.
    pos = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    if (part.empty()) continue;
    auto eq = part.find('=');
    if (eq == std::string::npos) {
      // A level is tried first, so a bare "info" is a level for every target and cannot name a
      // target.
      if (auto level = parse_level(part)) {
        filter.directives_.push_back({"", *level});
      } else if (valid_target(part)) {
        // A target without a level lets all of its messages through.
        filter.directives_.push_back({part, Level::trace});
      } else {
        return std::nullopt;
      }
      continue;
    }
    std::string target = trim(std::string_view(part).substr(0, eq));
    auto level = parse_level(trim(std::string_view(part).substr(eq + 1)));
    // The split is at the first '=', so "a=b=info" fails on the level "b=info", and "=info" fails
    // on its empty target.
    if (!level || !valid_target(target)) return std::nullopt;
    filter.directives_.push_back({target, *level});
  }
  return filter;
}

// The result is dereferenced unchecked, so kDefaultFilter must stay a text that parses.
Filter Filter::default_filter() { return *parse(kDefaultFilter); }

bool Filter::enabled(std::string_view target, Level level) const {
  // The most specific directive that covers the target decides; a bare level covers every target.
  const Directive* best = nullptr;
  for (const auto& d : directives_) {
    if (!d.target.empty() && !covers(d.target, target)) continue;
    // Covering targets of equal length are the same text, and >= lets the later one win:
    // "a=info,a=debug" gives debug. A bare level has length 0 and loses to a named target.
    if (!best || d.target.size() >= best->target.size()) best = &d;
  }
  // With no directive at all only errors pass.
  Level threshold = best ? best->level : Level::error;
  // A threshold of warn (3) passes error (4) and stops info (2).
  return threshold != Level::off && level >= threshold;
}

std::string Filter::text() const {
  std::string text;
  for (const auto& d : directives_) {
    if (!text.empty()) text += ',';
    if (!d.target.empty()) {
      text += d.target;
      text += '=';
    }
    text += level_name(d.level);
  }
  return text;
}

}  // namespace quillmor::log
