/*
 * Trims Unicode white space and turns text or raw bytes into a printable form. For trimming, a
 * helper measures the one white-space character at an end in bytes; the caller cuts that many and
 * asks again until the answer is 0, so only the view shrinks and nothing is copied. The two
 * escaping functions build new strings instead, and the excerpt relies on utf8_sequence_length to
 * tell whole characters from stray bytes.
 */
#include "lib/text.hpp"

#include <array>
#include <cstdio>

#include "lib/utf8.hpp"

namespace quillmor {
namespace {

// The White_Space code points beyond ASCII, as UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

std::size_t leading_space(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char c = s.front();
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  // Every wide space starts with a byte of 0xC2 or above: other ASCII bytes end the search at once.
  if (c < 0x80) return 0;
  for (auto w : kWideSpaces) {
    if (s.starts_with(w)) return w.size();
  }
  return 0;
}

std::size_t trailing_space(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char c = s.back();
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  // Every wide space ends with a continuation byte (0x80 or above).
  if (c < 0x80) return 0;
  for (auto w : kWideSpaces) {
    if (s.ends_with(w)) return w.size();
  }
  return 0;
}

}  // namespace

// The result points into the caller's text and is valid only as long as that is; text made of
// white space alone comes back empty.
std::string_view trim_unicode_whitespace(std::string_view text) {
  while (auto n = leading_space(text)) text.remove_prefix(n);
  while (auto n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

std::string_view trim_unicode_whitespace_end(std::string_view text) {
  while (auto n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  // Read as unsigned: where char is signed, bytes from 0x80 up would be negative, and c < 0x20
  // would escape them.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
          out += buffer;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string bounded_excerpt(std::string_view bytes, std::size_t limit) {
  std::string out;
  std::size_t at = 0;
  // The limit counts input bytes, so the escaped output can be longer than it.
  while (at < bytes.size() && at < limit) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length > 1) {
      // With limit 4, "abc" and a two-byte character stop here at 3, since 3 + 2 > 4; the tail
      // then counts both bytes as left out.
      if (at + length > limit) break;  // a character is shown whole or not at all
      out.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        // An ill-formed sequence is escaped byte by byte: a cut-off E2 82 gives \xe2\x82.
        if (length == 0 || c < 0x20 || c == 0x7f) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
          out += buffer;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++at;
  }
  if (at < bytes.size()) out += "... (" + std::to_string(bytes.size() - at) + " more bytes)";
  return out;
}

}  // namespace quillmor
