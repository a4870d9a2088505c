// The direct JSON writers against the JSON library's own writer: listings built with them must
// read exactly as if the library had written them.
#include "lib/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "lib/json.hpp"

namespace quillmor {
namespace {

TEST(JsonText, StringsMatchTheLibraryByteForByte) {
  const std::string cases[] = {
      "",
      "plain text",
      "quote \" and backslash \\",
      "controls \b\f\n\r\t and \x01\x1f",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",       // two, three and four bytes
      "\xE2\x82\xAC\"\xC3\xA9\n",                        // escapes right after multi-byte text
      std::string("nul \0 inside", 12),
  };
  for (const auto& text : cases) {
    std::string out = "prefix:";
    append_json_string(out, text);
    EXPECT_EQ(out, "prefix:" + Value(text).dump()) << text;
  }
}

TEST(JsonText, EveryKindOfByteAtEveryPlaceAroundWholeWordsMatchesTheLibrary) {
  // Plain runs are passed over several bytes at a time: a byte that needs a look must be found
  // wherever it falls in such a run, at its very start or end, alone or beside another.
  const std::string kinds[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x01", "\x1f", "\x7f", " ", "~",
                               "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\"\\", "\xC3\xA9\""};
  for (std::size_t length = 0; length <= 24; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const auto& kind : kinds) {
        std::string text(length, 'a');
        text.insert(at, kind);
        std::string out = "x";
        append_json_string(out, text);
        ASSERT_EQ(out, "x" + Value(text).dump()) << "length " << length << ", at " << at;
      }
    }
  }
}

TEST(JsonText, IllFormedBytesAnywhereAroundWholeWordsAreRefused) {
  const std::string kinds[] = {"\xFF", "\xC3", "\xE2\x82", "\x80", "\xED\xA0\x80"};
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const auto& kind : kinds) {
        std::string text(length, 'b');
        text.insert(at, kind);
        std::string out = "[";
        EXPECT_THROW(append_json_string(out, text), Json::exception) << "length " << length << ", at " << at;
        EXPECT_EQ(out, "[");
      }
    }
  }
}

TEST(JsonText, IllFormedTextIsRefusedAsTheLibraryRefusesItAndLeavesNothingBehind) {
  const std::string cases[] = {"a\xFF" "b", "ok \xE2\x82", "\xED\xA0\x80", "\xC0\xAF", "tail \xF4\x90\x80\x80"};
  for (const auto& text : cases) {
    std::string library_error;
    try {
      (void)Value(text).dump();
    } catch (const Json::exception& e) {
      library_error = e.what();
    }
    ASSERT_FALSE(library_error.empty());
    std::string out = "[1,";
    try {
      append_json_string(out, text);
      ADD_FAILURE() << "accepted ill-formed text";
    } catch (const Json::exception& e) {
      EXPECT_EQ(std::string(e.what()), library_error);
    }
    EXPECT_EQ(out, "[1,");
  }
}

TEST(JsonText, NumbersMatchTheLibraryAndNonFiniteIsNull) {
  const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 612.5, 15.000000000000002, 1e300, -2.5e-8,
                          std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(), 123456789012345678.0};
  for (double value : cases) {
    std::string out;
    append_json_number(out, value);
    EXPECT_EQ(out, Value(value).dump()) << value;
  }
  for (double value : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    std::string out;
    append_json_number(out, value);
    EXPECT_EQ(out, "null");
  }
}

// Whole numbers and short decimals take a shortcut past the library's general conversion; the
// text must not change for any of them, nor for the numbers around them that do not take it.
TEST(JsonText, NumbersOfFewDecimalsAndTheirNeighboursMatchTheLibrary) {
  std::string out;
  auto expect_as_library = [&out](double value) {
    out.clear();
    append_json_number(out, value);
    ASSERT_EQ(out, Value(value).dump()) << std::hexfloat << value;
  };
  // Every decimal of one, two and three places over a wide span, both signs, and the doubles
  // next to each (the same text would not read back as them).
  for (const double scale : {10.0, 100.0, 1000.0}) {
    for (std::int64_t digits = 0; digits <= 40000; ++digits) {
      const double value = static_cast<double>(digits) / scale;
      for (const double near : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e308)}) {
        expect_as_library(near);
        expect_as_library(-near);
      }
    }
  }
  // Larger magnitudes up to the shortcut's limit and past it, sampled evenly in the exponent.
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> exponent(-4.0, 11.0);
  std::uniform_int_distribution<int> places(0, 4);
  for (int i = 0; i < 60000; ++i) {
    const double power = std::pow(10.0, places(random));
    const double decimal = std::round(std::pow(10.0, exponent(random)) * power) / power;
    expect_as_library(decimal);
    expect_as_library(std::nextafter(decimal, 0.0));
    expect_as_library(std::pow(10.0, exponent(random)));  // full precision
  }
  // Powers of two, where the numbers that read back as the value lie closer below than above,
  // and the edges of the shortcut.
  for (int e = -40; e <= 40; ++e) {
    const double two = std::ldexp(1.0, e);
    for (const double value : {two, std::nextafter(two, 0.0), std::nextafter(two, 1e308), two * 1.5, two + 0.5}) {
      expect_as_library(value);
    }
  }
  for (const double value : {2147483647.0, 2147483647.5, 2147483647.999, 2147483648.0, 2147483648.5, 999999999999999.0,
                             1e15, 4503599627370495.5, 9007199254740993.0, 0.001, 0.0005, 1e-4}) {
    expect_as_library(value);
    expect_as_library(-value);
  }
}

}  // namespace
}  // namespace quillmor
