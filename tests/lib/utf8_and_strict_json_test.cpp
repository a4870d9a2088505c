#include <gtest/gtest.h>

#include "lib/strict_json.hpp"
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
