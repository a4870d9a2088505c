/*
 * Walks bytes as UTF-8, one sequence at a time. One decoder judges the sequence at a position, and
 * the public functions differ in what they do with a failure: report it, stop, or put in a
 * replacement and go on. Each step moves by at least one byte, so the loops end on any input.
 */
#include "lib/utf8.hpp"

#include <cstddef>

namespace quillmor {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 with `consumed` set to the length of the
// ill-formed prefix that one replacement character stands for.
std::size_t sequence_length(std::string_view s, std::size_t at, std::size_t& consumed) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  // Narrowed below for four leads: E0 and F0 would otherwise allow overlong forms, ED surrogates,
  // and F4 values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (at + k >= s.size()) {
      // The byte that did not fit is left for the next round: E2 82 41 fails at k = 2, so
      // lossy_utf8 writes one replacement for two bytes and then reads 41 as "A".
      consumed = k;
      return 0;
    }
    const unsigned char c = byte(at + k);
    const bool fits = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!fits) {
      consumed = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

// The position must lie inside the bytes, because the lead is read without a check.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
  std::size_t consumed = 0;
  return sequence_length(bytes, at, consumed);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t n = sequence_length(bytes, at, consumed);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t n = sequence_length(bytes, at, consumed);
    if (n == 0) {
      out += kReplacement;
      at += consumed;
    } else {
      out.append(bytes.substr(at, n));
      at += n;
    }
  }
  return out;
}

}  // namespace quillmor
