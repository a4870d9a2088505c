#include "lib/json_text.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <limits>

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

// Writes the escape of a byte that needs one (a quote, a backslash or a control byte): two bytes
// or six. Returns the end of what it wrote.
char* write_escape(char* to, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  char short_form = 0;
  switch (byte) {
    case '"': short_form = '"'; break;
    case '\\': short_form = '\\'; break;
    case '\b': short_form = 'b'; break;
    case '\f': short_form = 'f'; break;
    case '\n': short_form = 'n'; break;
    case '\r': short_form = 'r'; break;
    case '\t': short_form = 't'; break;
    default: break;
  }
  to[0] = '\\';
  if (short_form != 0) {
    to[1] = short_form;
    return to + 2;
  }
  const char escaped[5] = {'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
  std::memcpy(to + 1, escaped, sizeof escaped);
  return to + 6;
}

// Writes whole numbers and numbers of up to three decimals (weights, seconds, percentages) as
// plain digits, exactly as the library's shortest round-trip conversion writes them, without going
// through it. Returns nullptr, having written nothing that counts, for any other value: those
// take the library's conversion.
//
// A decimal with `places` decimals is written when it reads back as the value, no decimal with
// fewer places does, and it lies well inside the interval of numbers that read back as the value
// (the library's conversion only trusts that interval up to a small fraction of its width). Below
// 2^31 that interval is narrower than a thousandth, so that decimal is the only one of its length
// there, and it is the one the library finds.
char* write_plain_decimal(char* to, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 2147483648.0)) return nullptr;
  if (std::signbit(value)) *to++ = '-';
  const auto whole = static_cast<std::uint64_t>(magnitude);
  if (static_cast<double>(whole) == magnitude) {
    to = std::to_chars(to, to + 20, whole).ptr;
    to[0] = '.';
    to[1] = '0';
    return to + 2;
  }
  static constexpr std::uint64_t kScales[] = {10, 100, 1000};
  for (int places = 1; places <= 3; ++places) {
    const auto scale = static_cast<double>(kScales[places - 1]);
    const double scaled = magnitude * scale;
    const auto digits = static_cast<std::uint64_t>(scaled + 0.5);
    if (static_cast<double>(digits) / scale != magnitude) continue;
    const double off = std::fabs(std::fma(magnitude, scale, -static_cast<double>(digits))) / scale;
    const double gap = std::min(magnitude - std::nextafter(magnitude, 0.0),
                                std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude);
    if (off > gap / 2 * (1.0 - 1.0 / 32)) return nullptr;
    to = std::to_chars(to, to + 20, digits / kScales[places - 1]).ptr;
    *to++ = '.';
    std::uint64_t fraction = digits % kScales[places - 1];
    for (int place = places - 1; place >= 0; --place) {
      to[place] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    return to + places;
  }
  return nullptr;
}

// Bytes stored past a text's end while it is copied a word at a time.
constexpr std::size_t kWordSlack = sizeof(std::uint64_t);

}  // namespace

void append_json_string(TextCursor& out, std::string_view text) {
  // One pass: each word of eight bytes is stored as it is before it is looked at, and the cursor
  // moves past its plain bytes only; escapes are written where they fall, and every multi-byte
  // sequence is checked on the way. Until an escape, the output is never longer than the text,
  // so one request for room serves every plain byte.
  const std::size_t start = out.size();
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  char* to = out.room(size + 2 + kWordSlack);
  *to++ = '"';
  std::size_t i = 0;
  while (i < size) {
    const std::uint64_t word = load_word(bytes, i, size);
    std::memcpy(to, &word, sizeof word);
    const std::uint64_t marks = bytes_needing_look(word);
    if (marks == 0) {
      const std::size_t plain = size - i < sizeof word ? size - i : sizeof word;
      to += plain;
      i += plain;
      continue;
    }
    const std::size_t plain = first_marked_byte(marks);
    to += plain;
    i += plain;
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, i);
      if (length == 0) {
        out.cut_to(start);
        out.put(Value(std::string(text)).dump());  // throws the library's error for this very text
        return;
      }
      std::memcpy(to, bytes + i, length);
      to += length;
      i += length;
    } else {
      // Up to six bytes for this one: room for them and for the rest of the text as it is.
      out.advance_to(to);
      to = write_escape(out.room(6 + (size - i - 1) + 1 + kWordSlack), byte);
      ++i;
    }
  }
  *to++ = '"';
  out.advance_to(to);
}

void append_json_string(std::string& out, std::string_view text) {
  TextCursor cursor(out);
  append_json_string(cursor, text);
}

void append_json_integer(TextCursor& out, std::int64_t value) {
  constexpr std::size_t kLongest = 20;  // "-9223372036854775808"
  char* to = out.room(kLongest);
  out.advance_to(std::to_chars(to, to + kLongest, value).ptr);
}

void append_json_integer(std::string& out, std::int64_t value) {
  TextCursor cursor(out);
  append_json_integer(cursor, value);
}

void append_json_number(TextCursor& out, double value) {
  if (!std::isfinite(value)) {
    out.put("null");
    return;
  }
  // The library's own conversion, which its writer uses: the same text byte for byte. It wants
  // the room its writer gives it.
  constexpr std::size_t kRoom = 64;
  char* to = out.room(kRoom);
  if (char* end = write_plain_decimal(to, value)) {
    out.advance_to(end);
    return;
  }
  out.advance_to(nlohmann::detail::to_chars(to, to + kRoom, value));
}

void append_json_number(std::string& out, double value) {
  TextCursor cursor(out);
  append_json_number(cursor, value);
}

}  // namespace quillmor
