/*
 * Checks the JSON helpers behind HTTP polling: finding a value by path, deciding whether it counts
 * as a reading, wording parse errors and cutting text for display. The tests call the functions
 * directly, mostly through tables, with no server or connector involved.
 */
#include <gtest/gtest.h>

#include <string>

#include "hardware/connectors/http/json_path.hpp"

namespace quillmor::hardware {
namespace {

struct LookupCase {
  const char* document;
  const char* path;
  const char* expected;  // the value's JSON text, or null for nothing found
};

TEST(JsonFieldMap, PathLookupTable) {
  // Dots separate steps, and a step may carry one index. An index past the end finds nothing, but
  // brackets without a usable index are ignored and yield the whole array, as in a[x], a[-1] and
  // a[]. A second index needs its own step: grid[2].[0] gives 5, while grid[2][0] gives all of
  // grid. Empty steps are skipped, so an empty path yields the document itself.
  const LookupCase cases[] = {
      {R"({"a":[10,20,30]})", "a[2]", "30"},
      {R"({"a":[10,20,30]})", "a[3]", nullptr},
      {R"({"a":[10,20,30]})", "a[x]", "[10,20,30]"},
      {R"({"a":[10,20,30]})", "a", "[10,20,30]"},
      {R"({"a":[10,20,30]})", "a[+1]", "20"},
      {R"({"a":[10,20,30]})", "a[-1]", "[10,20,30]"},
      {R"({"a":[10,20,30]})", "a[]", "[10,20,30]"},
      {R"([[1,2],[3,4]])", "[1].[0]", "3"},
      {R"({"grid":[[1,2],[3,4],[5,6]]})", "grid[2].[0]", "5"},
      {R"({"grid":[[1,2],[3,4],[5,6]]})", "grid[2][0]", "[[1,2],[3,4],[5,6]]"},
      {R"([{"bt":200.5}])", "[0].bt", "200.5"},
      {R"({"data":{"temps":[1,2]}})", "data.temps[1]", "2"},
      {R"({"data.t":5})", "data.t", nullptr},
      {R"({"a":{"b":1}})", "a..b", "1"},
      {R"({"a":1})", "", R"({"a":1})"},
      {R"({"A":1})", "a", nullptr},
      {R"({"a":1})", "a.b", nullptr},
      {R"({"a":{"b":1}})", "a[0]", nullptr},
  };
  for (const auto& c : cases) {
    // The lookup returns a pointer, so the document sits in a named local that outlives the
    // comparison.
    const Json document = Json::parse(c.document);
    const Json* found = json_lookup_path(document, c.path);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr) << c.path << " in " << c.document;
    } else {
      ASSERT_NE(found, nullptr) << c.path << " in " << c.document;
      EXPECT_EQ(*found, Json::parse(c.expected)) << c.path << " in " << c.document;
    }
  }
}

// Both bounds, -50 and 1200, are themselves accepted. Text, booleans and containers are never
// converted, not even "210".
TEST(JsonFieldMap, OnlyNumbersWithinBoundsAreReadings) {
  struct Case {
    const char* value;
    std::optional<double> expected;
  } cases[] = {
      {"201.5", 201.5}, {"-50", -50.0},        {"1200", 1200.0},        {"-50.01", std::nullopt},
      {"1200.5", std::nullopt}, {"5000", std::nullopt}, {"\"210\"", std::nullopt}, {"true", std::nullopt},
      {"null", std::nullopt},   {"[1]", std::nullopt},  {"{}", std::nullopt},      {"18446744073709551615", std::nullopt},
      {"7", 7.0},
  };
  for (const auto& c : cases) EXPECT_EQ(json_reading_value(Json::parse(c.value)), c.expected) << c.value;
}

TEST(JsonFieldMap, BadJsonNamesWhereReadingStopped) {
  auto parsed = parse_device_json("OK");
  ASSERT_EQ(parsed.index(), 1u);
  const auto& message = std::get<1>(parsed);
  EXPECT_TRUE(message.ends_with(" at line 1 column 1")) << message;
  EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;

  // Lines and columns count from 1: on the second line two blanks, "a", the colon and a blank fill
  // columns 1 to 7, so the stray x is at column 8.
  auto second_line = parse_device_json("{\n  \"a\": x}");
  ASSERT_EQ(second_line.index(), 1u);
  EXPECT_TRUE(std::get<1>(second_line).ends_with(" at line 2 column 8")) << std::get<1>(second_line);

  auto good = parse_device_json(R"({"bt": 1})");
  ASSERT_EQ(good.index(), 0u);
}

TEST(JsonFieldMap, FirstCharactersCountsCharactersNotBytes) {
  EXPECT_EQ(first_characters(std::string(300, 'a'), 240), std::string(240, 'a'));
  // The accented letter takes two bytes, so two characters are three bytes here; a cut after two
  // bytes would leave half a letter.
  EXPECT_EQ(first_characters("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(first_characters("short", 240), "short");
}

}  // namespace
}  // namespace quillmor::hardware
