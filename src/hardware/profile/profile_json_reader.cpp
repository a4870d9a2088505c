/*
 * Parses profile text straight into a HardwareProfile in one forward pass, without building a JSON
 * tree. The read overloads are picked by the type of the destination and call each other through
 * records and lists down to the token parsers. They share one cursor, one depth budget and one
 * scratch string, so each parser must leave the cursor exactly where the next one expects it. A
 * failure is thrown, gets a position on its way out if it has none, and ends as an Error with line
 * and column.
 */
#include "hardware/profile/profile_json_reader.hpp"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hardware/profile/profile_read_rules.hpp"
#include "hardware/profile/profile_schema.hpp"

namespace quillmor::hardware {
namespace {

using read_rules::Number;

// Nesting beyond this is refused, so that no text can exhaust the stack or memory.
constexpr int kMaxDepth = 128;

// The first failure ends the read. Messages raised by the record rules (missing or duplicate
// field, invalid length) have no position yet; the record that catches them gives them the place
// where it stopped reading, after looking for its closing bracket.
struct TextReadFailure {
  std::string message;
  // False only for messages from record_error; read_enclosed then fills in the index.
  bool positioned = false;
  // Counts the bytes up to and including the offending one, which makes the reported column start
  // from 1.
  std::size_t index = 0;
};

// Takes an int so that the -1 which peek returns at the end of the text is simply not a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point in one to four bytes. 0x20AC takes the three-byte branch and gives E2 82
// AC. The caller must not pass surrogates or values above 0x10FFFF; parse_escape rules out both.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence starting at `i`, or 0.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  // These bounds apply to the second byte only. Raising low for E0 and F0 shuts out overlong
  // forms, lowering high for ED shuts out surrogates, and lowering it for F4 shuts out code points
  // above 0x10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the continuation bytes are read, as the sequence may be cut off by the end of
  // the text.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// True when a decimal literal whose conversion left the double range is too large (rather than
// too small) to be represented.
bool literal_overflows(std::string_view literal) {
  // Writes the value as 0.d... times ten to the power point_shift plus exponent, and looks at the
  // sign of that power. 1e400 gives 1 + 400 = 401, too large; 0.01e-400 gives -1 - 400 = -401, too
  // small. The literal must be a complete, non-empty number, as parse_integer ensures.
  std::size_t i = literal.front() == '-' ? 1 : 0;
  long long point_shift = 0;  // digits before the point after the first non-zero digit
  bool seen_nonzero = false, after_point = false;
  for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
    const char c = literal[i];
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (c != '0') seen_nonzero = true;
    if (!seen_nonzero) {
      // Each zero between the point and the first non-zero digit moves the value one power of ten
      // down.
      if (after_point) --point_shift;
      continue;
    }
    if (!after_point) ++point_shift;
  }
  // Zero stays zero under any exponent.
  if (!seen_nonzero) return false;
  long long exponent = 0;
  if (i < literal.size()) {
    ++i;
    bool negative = false;
    if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
    // The cap keeps a long run of exponent digits from overflowing the sum.
    for (; i < literal.size(); ++i) exponent = std::min<long long>(exponent * 10 + (literal[i] - '0'), 1'000'000);
    if (negative) exponent = -exponent;
  }
  return point_shift + exponent > 0;
}

class TextReader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit TextReader(std::string_view text) : text_(text) {}

  HardwareProfile read_document() {
    HardwareProfile profile = default_hardware_profile();
    read(profile);
    // Only whitespace may follow the profile; any other character that is left is an error.
    if (parse_whitespace() >= 0) peek_error("trailing characters");
    return profile;
  }

  // Line (from 1) and column of a failure position.
  std::pair<std::size_t, std::size_t> line_and_column(std::size_t index) const {
    index = std::min(index, text_.size());
    const std::string_view before = text_.substr(0, index);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_break = before.rfind('\n');
    const std::size_t column = last_break == std::string_view::npos ? index : index - last_break - 1;
    return {line, column};
  }

 private:
  // ---- characters and failures ----

  bool at_end() const { return index_ >= text_.size(); }
  // The cast keeps bytes from 0x80 up positive, so that none of them can be mistaken for the -1
  // that marks the end.
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(text_[index_]); }
  // Does not check for the end; call it only after peek or parse_whitespace has shown a character.
  void eat() { ++index_; }
  int next() { return at_end() ? -1 : static_cast<unsigned char>(text_[index_++]); }

  // Returns the next character that is not whitespace without consuming it, or -1 at the end.
  int parse_whitespace() {
    while (!at_end()) {
      const char c = text_[index_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++index_;
    }
    return -1;
  }

  // At the character just read.
  [[noreturn]] void error(std::string message) const { throw TextReadFailure{std::move(message), true, index_}; }
  // At the character about to be read.
  [[noreturn]] void peek_error(std::string message) const {
    // Counts the unread character as if it had been read, so both error forms point at the
    // offending character; at the end of the text the index stays at its size.
    throw TextReadFailure{std::move(message), true, std::min(index_ + 1, text_.size())};
  }
  [[noreturn]] static void record_error(std::string message) { throw TextReadFailure{std::move(message)}; }

  void enter() {
    // The budget starts at 128 and fails on reaching 0, so 127 brackets can be open at once and
    // the next is refused. Each enter needs a leave once its bracket closes; a throw may skip it
    // because the first failure ends the read.
    if (--remaining_depth_ == 0) peek_error("recursion limit exceeded");
  }
  void leave() { ++remaining_depth_; }

  // ---- JSON tokens ----

  void parse_ident(std::string_view rest) {
    // The caller has already eaten the first letter. What follows the word is not checked here: in
    // nullx, the x is refused by whatever looks for the next separator.
    for (char expected : rest) {
      const int c = next();
      if (c < 0) error("EOF while parsing a value");
      if (c != static_cast<unsigned char>(expected)) error("expected ident");
    }
  }

  // After the opening quotation mark; leaves the decoded text in `out` (appended).
  void parse_str(std::string& out) {
    // Marks the first byte not yet copied. Plain text is appended in whole runs, which end only at
    // an escape, a quotation mark or a control character.
    std::size_t start = index_;
    while (true) {
      while (index_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[index_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++index_;
      }
      if (at_end()) error("EOF while parsing a string");
      const auto c = static_cast<unsigned char>(text_[index_]);
      if (c >= 0x80) {
        const std::size_t length = utf8_sequence_length(text_, index_);
        if (length == 0) {
          // Steps over the bad byte so that the reported position includes it.
          ++index_;
          error("invalid unicode code point");
        }
        // A valid sequence stays part of the current run, so start is left alone and the bytes are
        // copied later with the rest.
        index_ += length;
        continue;
      }
      // Copy the run before acting on what ended it; otherwise the escape's character would land
      // ahead of the text before it.
      out.append(text_.data() + start, index_ - start);
      ++index_;
      if (c == '"') return;
      if (c != '\\') error("control character (\\u0000-\\u001F) found while parsing a string");
      parse_escape(out);
      start = index_;
    }
  }

  // Decodes what follows a backslash, which parse_str has already eaten, and appends the result.
  void parse_escape(std::string& out) {
    const int c = next();
    switch (c) {
      case -1: error("EOF while parsing a string");
      case '"': out.push_back('"'); return;
      case '\\': out.push_back('\\'); return;
      case '/': out.push_back('/'); return;
      case 'b': out.push_back('\b'); return;
      case 'f': out.push_back('\f'); return;
      case 'n': out.push_back('\n'); return;
      case 'r': out.push_back('\r'); return;
      case 't': out.push_back('\t'); return;
      case 'u': break;
      default: error("invalid escape");
    }
    const std::uint32_t first = decode_hex_escape();
    // A low surrogate is valid only as the second half of a pair, which is read further down.
    if (first >= 0xDC00 && first <= 0xDFFF) error("lone leading surrogate in hex escape");
    if (first < 0xD800 || first > 0xDBFF) {
      append_utf8(out, first);
      return;
    }
    // A high surrogate must be followed at once by a second escape that holds the low half.
    for (char expected : {'\\', 'u'}) {
      const int d = peek();
      if (d < 0) error("EOF while parsing a string");
      eat();
      if (d != expected) error("unexpected end of hex escape");
    }
    const std::uint32_t second = decode_hex_escape();
    if (second < 0xDC00 || second > 0xDFFF) error("lone leading surrogate in hex escape");
    // Each half carries ten bits: D83D and DE00 give 0x3D shifted left by 10, plus 0x200, which is
    // 0xF600, and adding 0x10000 makes 0x1F600.
    append_utf8(out, (((first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000);
  }

  std::uint32_t decode_hex_escape() {
    // Checked once for all four digits, so the loop can index the text without testing for the
    // end.
    if (index_ + 4 > text_.size()) {
      index_ = text_.size();
      error("EOF while parsing a string");
    }
    std::uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
      const int v = hex_value(static_cast<unsigned char>(text_[index_]));
      ++index_;
      if (v < 0) error("invalid escape");
      n = (n << 4) | static_cast<std::uint32_t>(v);
    }
    return n;
  }

  // A number; on entry the minus sign (if any) has been read and `positive` says which.
  Number parse_integer(bool positive) {
    // Steps back over a minus sign so that the literal handed to from_chars is the whole number.
    const std::size_t start = positive ? index_ : index_ - 1;
    const int first = next();
    if (first < 0) error("EOF while parsing a value");
    std::uint64_t significand = 0;
    bool is_float = false;
    if (first == '0') {
      // JSON allows no leading zeros, so 0 may be followed by a point or an exponent but not by a
      // digit.
      if (is_digit(peek())) peek_error("invalid number");
    } else if (first >= '1' && first <= '9') {
      significand = static_cast<std::uint64_t>(first - '0');
      while (is_digit(peek())) {
        const auto digit = static_cast<std::uint64_t>(peek() - '0');
        // Tests significand * 10 + digit against the maximum without overflowing. For
        // 18446744073709551616 the last step compares 1844674407370955161 with
        // 1844674407370955160, so the number becomes a double; ending in 5 it still fits.
        if (!is_float && significand > (UINT64_MAX - digit) / 10) is_float = true;  // too large for 64 bits
        if (!is_float) significand = significand * 10 + digit;
        eat();
      }
    } else {
      error("invalid number");
    }
    if (peek() == '.') {
      eat();
      bool any_digit = false;
      while (is_digit(peek())) {
        eat();
        any_digit = true;
      }
      // At least one digit must follow the point, so 1. is refused.
      if (!any_digit) peek_error(at_end() ? "EOF while parsing a value" : "invalid number");
      is_float = true;
    }
    if (peek() == 'e' || peek() == 'E') {
      eat();
      if (peek() == '+' || peek() == '-') eat();
      // Insisting on a digit here is also what lets literal_overflows read past the exponent sign
      // without checking for the end.
      const int digit = next();
      if (digit < 0) error("EOF while parsing a value");
      if (!is_digit(digit)) error("invalid number");
      while (is_digit(peek())) eat();
      is_float = true;
    }
    Number n;
    if (!is_float) {
      if (positive) {
        n.kind = Number::Kind::unsigned_int;
        n.u = significand;
        return n;
      }
      // "-0" and negatives below the 64-bit range are doubles.
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
      if (significand != 0 && significand <= kMinMagnitude) {
        n.kind = Number::Kind::negative_int;
        // The magnitude 2^63 does not fit in an int64, so the smallest value is named outright
        // instead of being negated.
        n.i = significand == kMinMagnitude ? INT64_MIN : -static_cast<std::int64_t>(significand);
        return n;
      }
    }
    const std::string_view literal = text_.substr(start, index_ - start);
    n.kind = Number::Kind::floating;
    auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), n.f);
    (void)end;
    // from_chars reports too large and too small alike and leaves n.f unset, hence the separate
    // test. Too large is an error; too small becomes a zero that keeps its sign.
    if (ec == std::errc::result_out_of_range) {
      if (literal_overflows(literal)) error("number out of range");
      n.f = positive ? 0.0 : -0.0;
    }
    return n;
  }

  // The value about to be read is of the wrong type: read it (to describe it) and fail.
  [[noreturn]] void invalid_type_here(std::string_view expected) {
    // Malformed text inside the value raises its own syntax error before the type error is
    // reached.
    std::string found;
    switch (peek()) {
      case 'n':
        eat();
        parse_ident("ull");
        found = read_rules::kNull;
        break;
      case 't':
        eat();
        parse_ident("rue");
        found = read_rules::describe_bool(true);
        break;
      case 'f':
        eat();
        parse_ident("alse");
        found = read_rules::describe_bool(false);
        break;
      case '-':
        eat();
        found = read_rules::describe_number(parse_integer(false));
        break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        found = read_rules::describe_number(parse_integer(true));
        break;
      case '"':
        eat();
        scratch_.clear();
        parse_str(scratch_);
        found = read_rules::describe_string(scratch_);
        break;
      // A list or object is only named, not read, so the reported position lies before its
      // bracket, while for scalars it lies after the value.
      case '[': found = read_rules::kSequence; break;
      case '{': found = read_rules::kMap; break;
      default: peek_error("expected value");
    }
    error(read_rules::invalid_type(found, expected));
  }

  // ---- lists and objects ----

  struct Members {
    // True until the first member has been met; up to then no comma may come before a member.
    bool first = true;
  };

  // On true the cursor stands on the first character of the element; on false it stands on the
  // closing bracket, which is left for end_seq.
  bool has_next_element(Members& seq) {
    int c = parse_whitespace();
    if (c == ']') return false;
    if (c == ',' && !seq.first) {
      eat();
      c = parse_whitespace();
    } else if (c >= 0) {
      if (!seq.first) peek_error("expected `,` or `]`");
      seq.first = false;
    } else {
      peek_error("EOF while parsing a list");
    }
    // Only a comma just eaten can lead to a closing bracket here.
    if (c == ']') peek_error("trailing comma");
    if (c < 0) peek_error("EOF while parsing a value");
    return true;
  }

  // On true the cursor stands on the key's opening quotation mark, which the caller must eat; on
  // false the closing brace is left for end_map.
  bool has_next_key(Members& map) {
    int c = parse_whitespace();
    if (c == '}') return false;
    if (c == ',' && !map.first) {
      eat();
      c = parse_whitespace();
    } else if (c >= 0) {
      if (!map.first) peek_error("expected `,` or `}`");
      map.first = false;
    } else {
      peek_error("EOF while parsing an object");
    }
    if (c == '"') return true;
    if (c == '}') peek_error("trailing comma");
    if (c < 0) peek_error("EOF while parsing a value");
    peek_error("key must be a string");
  }

  void parse_object_colon() {
    const int c = parse_whitespace();
    if (c == ':') {
      eat();
      return;
    }
    peek_error(c < 0 ? "EOF while parsing an object" : "expected `:`");
  }

  void end_seq() {
    const int c = parse_whitespace();
    if (c == ']') {
      eat();
      return;
    }
    // A record in array form stops reading after its last field, so a comma here means more
    // elements than the record has fields, or a trailing comma.
    if (c == ',') {
      eat();
      peek_error(parse_whitespace() == ']' ? "trailing comma" : "trailing characters");
    }
    peek_error(c < 0 ? "EOF while parsing a list" : "trailing characters");
  }

  void end_map() {
    const int c = parse_whitespace();
    if (c == '}') {
      eat();
      return;
    }
    // read_object_form returns normally only at a closing brace, so the errors from here on arise
    // after a failure in the body, and read_enclosed drops them in favour of that failure.
    if (c == ',') peek_error("trailing comma");
    peek_error(c < 0 ? "EOF while parsing an object" : "trailing characters");
  }

  // Reads the inside of a list or record, then its closing bracket. A failure inside still looks
  // for the closing bracket first, so that a record rule's message is placed after the record.
  template <class Body, class Close>
  void read_enclosed(Body body, Close close) {
    std::optional<TextReadFailure> failure;
    try {
      body();
    } catch (TextReadFailure& f) {
      failure = std::move(f);
    }
    // Runs whether or not the body failed, to match the enter made by the caller.
    leave();
    try {
      close();
    } catch (TextReadFailure& f) {
      // The failure inside came first and is the one reported; one from close counts only if the
      // body succeeded.
      if (!failure) failure = std::move(f);
    }
    if (failure) {
      // close has moved the cursor by now: a missing field is placed just after the closing brace,
      // a duplicate one where the cursor stopped after the second key.
      if (!failure->positioned) {
        failure->positioned = true;
        failure->index = index_;
      }
      throw std::move(*failure);
    }
  }

  // Skips one well-formed value of any size and depth without recursion.
  void ignore_value() {
    // The brackets still open, innermost last, take the place of recursion. enter still counts
    // each one, so skipped values share the depth budget with those that are read.
    std::vector<char> open;
    while (true) {
      const int c = parse_whitespace();
      if (c < 0) peek_error("EOF while parsing a value");
      switch (c) {
        case 'n': eat(); parse_ident("ull"); break;
        case 't': eat(); parse_ident("rue"); break;
        case 'f': eat(); parse_ident("alse"); break;
        case '-': eat(); parse_integer(false); break;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
          parse_integer(true);
          break;
        case '"':
          eat();
          // Overwrites the key that led here, so the caller must be done with scratch_ before
          // skipping a value.
          scratch_.clear();
          parse_str(scratch_);
          break;
        case '[':
        case '{': {
          enter();
          eat();
          const int inside = parse_whitespace();
          // An empty list or object is complete at once and is never pushed.
          if (inside == (c == '[' ? ']' : '}')) {
            eat();
            leave();
            break;
          }
          open.push_back(static_cast<char>(c));
          // The key and colon are consumed here and after each comma in an object, so the outer
          // loop always starts in front of a value.
          if (c == '{') ignore_key();
          continue;
        }
        default: peek_error("expected value");
      }
      // A value is complete: close what it completes, or go on to the next member.
      bool next_value = false;
      // One value can complete several containers: in [[1]] the 1 is followed by two rounds that
      // each close a list.
      while (!open.empty() && !next_value) {
        const int d = parse_whitespace();
        const bool in_list = open.back() == '[';
        if (d == ',') {
          eat();
          if (in_list) {
            // Checked here for lists; for objects ignore_key makes the same check.
            if (parse_whitespace() == ']') peek_error("trailing comma");
          } else {
            ignore_key();
          }
          next_value = true;
        } else if (d == (in_list ? ']' : '}')) {
          eat();
          leave();
          open.pop_back();
        } else if (d < 0) {
          peek_error(in_list ? "EOF while parsing a list" : "EOF while parsing an object");
        } else {
          peek_error(in_list ? "expected `,` or `]`" : "expected `,` or `}`");
        }
      }
      // No bracket is open and no comma was taken, so the outermost value is finished.
      if (!next_value) return;
    }
  }

  // Unknown members are held to the same syntax as known ones: a well-formed string, then a colon.
  void ignore_key() {
    const int c = parse_whitespace();
    if (c == '"') {
      eat();
      scratch_.clear();
      parse_str(scratch_);
      parse_object_colon();
      return;
    }
    if (c == '}') peek_error("trailing comma");
    peek_error(c < 0 ? "EOF while parsing an object" : "key must be a string");
  }

  // ---- field values ----

  void read(std::string& out) {
    const int c = parse_whitespace();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c != '"') invalid_type_here("a string");
    eat();
    // parse_str appends, and the destination may still hold a default such as the host address.
    out.clear();
    parse_str(out);
  }

  void read(bool& out) {
    const int c = parse_whitespace();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c == 't') {
      eat();
      parse_ident("rue");
      out = true;
    } else if (c == 'f') {
      eat();
      parse_ident("alse");
      out = false;
    } else {
      invalid_type_here("a boolean");
    }
  }

  // The argument only names the wanted type in the message; range and kind are checked by the
  // callers through read_rules.
  Number read_number(std::string_view expected) {
    const int c = parse_whitespace();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c == '-') {
      eat();
      return parse_integer(false);
    }
    if (!is_digit(c)) invalid_type_here(expected);
    return parse_integer(true);
  }

  template <schema::IsInteger T>
  void read(T& out) {
    const Number n = read_number(schema::IntegerName<T>::value);
    // The number has been consumed by now, so the position is its end.
    if (auto message = read_rules::integer_value(n, out)) error(std::move(*message));
  }

  void read(double& out) { out = read_rules::double_value(read_number("f64")); }

  template <ProfileEnum E>
  void read_variant_name(E& out) {
    const int c = parse_whitespace();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c != '"') invalid_type_here("variant identifier");
    eat();
    scratch_.clear();
    parse_str(scratch_);
    if (auto message = read_rules::enum_value(scratch_, out)) error(std::move(*message));
  }

  // An enumeration: its string, or an object whose one key is the string and whose value is null.
  template <ProfileEnum E>
  void read(E& out) {
    const int c = parse_whitespace();
    if (c == '"') {
      read_variant_name(out);
      return;
    }
    // Any other kind of value is reported as a missing value, not as a wrong type.
    if (c != '{') peek_error(c < 0 ? "EOF while parsing a value" : "expected value");
    enter();
    eat();
    read_variant_name(out);
    parse_object_colon();
    const int u = parse_whitespace();
    if (u < 0) peek_error("EOF while parsing a value");
    if (u != 'n') invalid_type_here("unit");
    eat();
    parse_ident("ull");
    leave();
    const int close = parse_whitespace();
    if (close == '}') {
      eat();
      return;
    }
    // A second member also ends here, since only the closing brace may follow the null.
    error(close < 0 ? "EOF while parsing an object" : "expected value");
  }

  void read(std::optional<ChannelMetric>& out) {
    // Only null is handled here; everything else, the end of the text included, goes to the
    // enumeration reader and gets its messages.
    if (parse_whitespace() == 'n') {
      eat();
      parse_ident("ull");
      out.reset();
      return;
    }
    ChannelMetric metric{};
    read(metric);
    out = metric;
  }

  template <class T>
  void read(std::vector<T>& out) {
    const int c = parse_whitespace();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c != '[') invalid_type_here("a sequence");
    // Entered before the bracket is eaten, so that a depth error points at the bracket itself.
    enter();
    eat();
    out.clear();
    read_enclosed(
        [&] {
          Members seq;
          while (has_next_element(seq)) {
            // The loop has stopped in front of the element, which is built with its defaults and
            // then filled in place.
            out.emplace_back();
            read(out.back());
          }
        },
        [&] { end_seq(); });
  }

  // Accepts a record as an object with keys or as an array with its fields in schema order; the
  // closing function has to match the bracket that was opened.
  template <schema::IsRecord R>
  void read(R& out) {
    const int c = parse_whitespace();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c == '{') {
      enter();
      eat();
      read_enclosed([&] { read_object_form(out); }, [&] { end_map(); });
    } else if (c == '[') {
      enter();
      eat();
      read_enclosed([&] { read_array_form(out); }, [&] { end_seq(); });
    } else {
      invalid_type_here("struct " + std::string(schema::Record<R>::name));
    }
  }

  template <class R>
  void read_object_form(R& out) {
    std::bitset<schema::field_count<R>> seen;
    Members map;
    while (has_next_key(map)) {
      eat();
      scratch_.clear();
      parse_str(scratch_);
      const int index = schema::field_index<R>(scratch_);
      // The value of an unknown key must still be parsed to find where it ends, so broken JSON
      // inside it fails the read.
      if (index < 0) {
        parse_object_colon();
        ignore_value();
        continue;
      }
      // Raised before the second value is read, and only for known keys; a repeated unknown key
      // goes unnoticed.
      if (seen.test(static_cast<std::size_t>(index))) record_error(read_rules::duplicate_field(scratch_));
      seen.set(static_cast<std::size_t>(index));
      parse_object_colon();
      // The nested read may reuse scratch_, so the key must not be needed after this call.
      schema::with_field<R>(static_cast<std::size_t>(index), [&](const auto& f) { read(out.*f.member); });
    }
    if constexpr (!schema::Record<R>::with_defaults) {
      schema::for_each_field<R>([&](const auto& f, std::size_t i) {
        using T = typename std::decay_t<decltype(f)>::type;
        // Runs once the closing brace is in sight, so syntax and value errors inside the record
        // are reported ahead of a missing field.
        if (!seen.test(i) && !schema::IsOptional<T>::value) record_error(read_rules::missing_field(f.key));
      });
    }
  }

  template <class R>
  void read_array_form(R& out) {
    Members seq;
    // for_each_field goes on to the remaining fields, so this flag makes those calls do nothing
    // once the array has ended.
    bool ended = false;
    schema::for_each_field<R>([&](const auto& f, std::size_t i) {
      if (ended) return;
      if (!has_next_element(seq)) {
        ended = true;
        // A record with defaults may be given a shorter array, and its remaining fields keep their
        // values; for other records i is the number of elements found.
        if constexpr (!schema::Record<R>::with_defaults) {
          record_error(read_rules::invalid_length(i, schema::length_expectation<R>()));
        }
        return;
      }
      read(out.*f.member);
    });
  }

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = kMaxDepth;
  // Shared buffer for keys, enumeration strings and skipped or rejected strings; its content lasts
  // only until the next such string is parsed.
  std::string scratch_;
};

}  // namespace

Result<HardwareProfile> read_hardware_profile_json(std::string_view text) {
  // Declared outside the try block because the handler needs it to turn the index into a line and
  // column.
  TextReader reader(text);
  try {
    return reader.read_document();
  } catch (TextReadFailure& failure) {
    const auto [line, column] = reader.line_and_column(failure.index);
    return Error(failure.message + " at line " + std::to_string(line) + " column " + std::to_string(column),
                 "invalid_profile_json");
  }
}

}  // namespace quillmor::hardware
