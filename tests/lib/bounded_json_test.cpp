#include <gtest/gtest.h>

#include "lib/bounded_json.hpp"
#include "lib/strict_json.hpp"

namespace quillmor {
namespace {

std::string nested_arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(BoundedJson, CountsNestingOutsideStringsOnly) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"1", 0},
      {"[]", 1},
      {R"({"a":[{"b":[]}]})", 4},
      {R"(["[[[[", "\"[[[", {}])", 2},
      {R"("\\"[[)", 2},              // an escaped backslash ends before the quote
      {"]]]][", 1},                  // stray closers never go below zero
      {std::string("[\"") + std::string(50, '['), 1},  // an unterminated string hides the rest
  };
  for (const auto& [text, depth] : cases) EXPECT_EQ(json_nesting_depth(text), depth) << text;
  // Counting stops just past the limit, however deep the text goes.
  EXPECT_EQ(json_nesting_depth(nested_arrays(1000000)), kMaxJsonDepth + 1);
}

TEST(BoundedJson, RefusesTextsNestedPastTheBoundBeforeReadingThem) {
  EXPECT_TRUE(parse_json(nested_arrays(kMaxJsonDepth)));
  const std::string too_deep[] = {
      nested_arrays(kMaxJsonDepth + 1),
      nested_arrays(1000000),
      R"({"ok":1,"x":)" + nested_arrays(1000000) + "}",
      std::string(kMaxJsonDepth + 1, '['),  // unbalanced: refused for its depth all the same
  };
  for (const auto& text : too_deep) {
    auto parsed = parse_json(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().display(), "nested deeper than 512 levels");
    auto strict = parse_json_strict(text);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().display(), "nested deeper than 512 levels");
  }
}

TEST(BoundedJson, AReaderProblemQuotesOnlyAShortPrefixOfTheText) {
  const std::string huge_token = "[\"" + std::string(4 * 1024 * 1024, 'x');  // a string that never ends
  const std::string bad_escape = "[\"" + std::string(4 * 1024 * 1024, 'x') + "\\q\"]";
  for (const auto& text : {huge_token, bad_escape}) {
    auto parsed = parse_json(text);
    ASSERT_FALSE(parsed);
    EXPECT_LT(parsed.error().display().size(), 300u) << parsed.error().display().substr(0, 300);
    EXPECT_NE(parsed.error().display().find("more bytes"), std::string::npos);
    auto strict = parse_json_strict(text);
    ASSERT_FALSE(strict);
    EXPECT_LT(strict.error().display().size(), 300u);
  }
  // A short problem stays whole, and a cut never splits a character.
  EXPECT_EQ(short_problem("bad"), "bad");
  const std::string accented = short_problem(std::string(159, 'a') + "\xC3\xA9" + std::string(400, 'b'));
  EXPECT_TRUE(accented.starts_with(std::string(159, 'a') + "..."));
}

}  // namespace
}  // namespace quillmor
