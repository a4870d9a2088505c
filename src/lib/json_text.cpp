#include "lib/json_text.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>

#include "lib/json.hpp"
#include "lib/utf8.hpp"

namespace quillmor {

namespace {

// The high bit of each of the eight bytes that may need more than copying: a control byte, a
// quote, a backslash or a byte of a multi-byte sequence. The first byte so marked does need a
// look; bytes after it may be marked only because of it.
inline std::uint64_t bytes_needing_look(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const std::uint64_t below_space = word - kOnes * 0x20;
  const std::uint64_t quote = (word ^ (kOnes * '"')) - kOnes;
  const std::uint64_t backslash = (word ^ (kOnes * '\\')) - kOnes;
  return (below_space | quote | backslash | word) & kHighs;
}

// The place, within a word read from memory, of its first marked byte.
inline std::size_t first_marked_byte(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
  }
}

// Up to eight bytes from `at`, with spaces (which need nothing) after the text's end.
inline std::uint64_t load_word(const char* bytes, std::size_t at, std::size_t size) {
  std::uint64_t word;
  if (at + sizeof word <= size) {
    std::memcpy(&word, bytes + at, sizeof word);
  } else {
    char padded[sizeof word];
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, bytes + at, size - at);
    std::memcpy(&word, padded, sizeof word);
  }
  return word;
}

void append_escape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '"': out.append("\\\"", 2); return;
    case '\\': out.append("\\\\", 2); return;
    case '\b': out.append("\\b", 2); return;
    case '\f': out.append("\\f", 2); return;
    case '\n': out.append("\\n", 2); return;
    case '\r': out.append("\\r", 2); return;
    case '\t': out.append("\\t", 2); return;
    default: {
      const char escaped[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
      out.append(escaped, sizeof escaped);
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  // One pass: runs of plain bytes are passed over eight at a time and copied whole, escapes
  // written where they fall, and every multi-byte sequence checked on the way.
  const std::size_t start = out.size();
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  out.push_back('"');
  std::size_t clean_from = 0;
  std::size_t i = 0;
  while (i < size) {
    const std::uint64_t marks = bytes_needing_look(load_word(bytes, i, size));
    if (marks == 0) {
      i += sizeof marks;
      continue;
    }
    i += first_marked_byte(marks);
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, i);
      if (length == 0) {
        out.resize(start);
        out += Value(std::string(text)).dump();  // throws the library's error for this very text
        return;
      }
      i += length;
    } else {
      out.append(bytes + clean_from, i - clean_from);
      append_escape(out, byte);
      clean_from = ++i;
    }
  }
  out.append(bytes + clean_from, size - clean_from);
  out.push_back('"');
}

void append_json_integer(std::string& out, std::int64_t value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The library's own conversion, which its writer uses: the same text byte for byte.
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace quillmor
