#include <gtest/gtest.h>

#include "lib/strict_json.hpp"
#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace quillmor {
namespace {

TEST(LossyUtf8, ReplacesEachIllFormedPrefixOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain/path", "plain/path"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE2\x82", r},                         // truncated three-byte sequence: one replacement
      {"\xE2\x82x", r + "x"},
      {"\xED\xA0\x80", r + r + r},             // a surrogate is not text
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes, fine
      {"\xF4\x90\x80\x80", r + r + r + r},     // beyond U+10FFFF
      {"\xC0\xAF", r + r},                     // overlong
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(lossy_utf8(in), out);
    EXPECT_EQ(is_valid_utf8(in), in == out);
  }
}

// What a device sent reaches a log line as valid, one-line text of bounded length.
TEST(BoundedExcerpt, EscapesWhatIsNoTextAndCountsWhatItLeavesOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"25.1,180", "25.1,180"},
      {"caf\xC3\xA9\r\n", "caf\xC3\xA9\\r\\n"},
      {"a\xFF\xFE" "b", "a\\xff\\xfeb"},
      {std::string("\0\x1b", 2), "\\x00\\x1b"},
      {std::string(10, '9'), "99999999... (2 more bytes)"},
      {"1234567\xC3\xA9", "1234567... (2 more bytes)"},  // a character is never cut in two
  };
  for (const auto& [in, out] : cases) {
    const auto excerpt = bounded_excerpt(in, 8);
    EXPECT_EQ(excerpt, out);
    EXPECT_TRUE(is_valid_utf8(excerpt));
  }
}

TEST(StrictJson, RefusesRepeatedKeysAtAnyDepth) {
  EXPECT_TRUE(parse_json_strict(R"({"a":1,"b":{"a":2},"c":[{"a":1},{"a":2}]})"));
  auto top = parse_json_strict(R"({"version":"1","version":"2"})");
  ASSERT_FALSE(top);
  EXPECT_EQ(top.error().display(), "duplicate field `version`");
  EXPECT_FALSE(parse_json_strict(R"([{"x":{"k":1,"k":1}}])"));
  EXPECT_FALSE(parse_json_strict("{"));
}

}  // namespace
}  // namespace quillmor
