/*
 * Table-driven checks of the parsers that turn a device's text line into channel values, and of
 * the number syntax beneath them. Each line case goes through a parser and then through render(),
 * which flattens the result to a short string, so a whole reading is compared at once. The
 * remaining tests cover labels, the poll command, and how a dialect and delimiter text lead to a
 * concrete parser.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hardware/parsers/csv_parser.hpp"
#include "hardware/parsers/line_parser.hpp"
#include "hardware/parsers/number_text.hpp"
#include "hardware/parsers/select_line_parser.hpp"
#include "hardware/parsers/tc4_parser.hpp"

namespace quillmor::hardware {
namespace {

// "id=value" pairs, or "none" when the parser gives nothing.
std::string render(const LineParser& parser, const std::optional<std::vector<ParsedValue>>& values) {
  if (!values) return "none";
  std::string out;
  for (const auto& v : *values) {
    if (!out.empty()) out += " ";
    out += parser.channel_id(v.channel) + "=";
    // NaN is written by hand because printf may print it with a sign, depending on platform and
    // value.
    if (std::isnan(v.value)) {
      out += "nan";
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v.value);
      out += buf;
    }
  }
  return out;
}

// Values go by position, so a dropped one does not shift the rest: in "20,1300,210" the
// out-of-range 1300 vanishes and 210 is still ch2. One field that is no number rejects the whole
// line, as do fewer than three fields. A NaN temperature is left out, yet a NaN heater is kept.
TEST(Tc4Parser, Lines) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"25.1,180.5,200.2,0,0\r\n", "ambient=25.1 ch1=180.5 ch2=200.2 ch3=0 ch4=0"},
      {"20,190,210,0,0,55,40,220,99\n", "ambient=20 ch1=190 ch2=210 ch3=0 ch4=0 heater=55 fan=40 setpoint=220"},
      {"20,1300,210", "ambient=20 ch2=210"},
      {"25.1,180.5", "none"},
      {"25.1,abc,200", "none"},
      {"20,,30", "none"},
      {"# booting", "none"},
      {"READ", "none"},
      {"25.1 180.5 200", "none"},
      {"20,190,210,0,0,nan", "ambient=20 ch1=190 ch2=210 ch3=0 ch4=0 heater=nan"},
      {"nan,190,210", "ch1=190 ch2=210"},
      {"  21.5 , 180 , 190  \r\n", "ambient=21.5 ch1=180 ch2=190"},
      {"", "none"},
      {" \r\n", "none"},
      {"-60,2000,inf", "none"},
      {"1,2,3,4,5,6,7,8,x", "none"},  // every field must be a number, also past the eighth
      {"+20,-5,1e2", "ambient=20 ch1=-5 ch2=100"},
  };
  Tc4Parser parser;
  for (const auto& c : cases) EXPECT_EQ(render(parser, parser.parse_line(c.line)), c.expected) << c.line;
  EXPECT_EQ(parser.poll_command(), "READ\n");
}

// The index follows the line's order with ambient at 0, so index 4 is the fourth probe and index 5
// the heater, whose label is the same as its id.
TEST(Tc4Parser, LabelsName) {
  const Tc4Parser parser;
  auto values = parser.parse_line("20,190,210,0,0,55");
  ASSERT_TRUE(values);
  EXPECT_EQ(parser.channel_label((*values)[0].channel), "Ambient");
  EXPECT_EQ(parser.channel_label((*values)[1].channel), "Channel 1");
  EXPECT_EQ(parser.channel_label((*values)[4].channel), "Channel 4");
  EXPECT_EQ(parser.channel_label((*values)[5].channel), "heater");
}

// Unlike TC4, a field that is no number is only skipped, and it still counts as a column:
// "12,abc,,195.5" gives col0 and col3. With ";" as delimiter, "1,2" is one field and no number, so
// only col1 remains.
TEST(CsvParser, Lines) {
  struct Case {
    char delimiter;
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {',', "12,abc,,195.5\n", "col0=12 col3=195.5"},
      {',', "1e3,-51", "col0=1000"},
      {',', "   \t ", "none"},
      {';', "1,2;3", "col1=3"},
      {'\t', "180.5\t200\r\n", "col0=180.5 col1=200"},
      {',', "nan,inf,-inf,5", "col3=5"},
      {',', "x,y", "none"},
  };
  for (const auto& c : cases) {
    const CsvParser parser(c.delimiter);
    EXPECT_EQ(render(parser, parser.parse_line(c.line)), c.expected) << c.line;
  }
  const CsvParser parser(',');
  auto values = parser.parse_line("1,2");
  ASSERT_TRUE(values);
  EXPECT_EQ(parser.channel_label((*values)[1].channel), "Column 1");
  // No poll command: a CSV device sends on its own.
  EXPECT_FALSE(CsvParser(',').poll_command());
}

// Tab may be given as the character itself or as backslash and "t". Unsupported, empty or longer
// texts fall back to a comma, including a single character that takes two bytes in UTF-8.
TEST(LineParser, CsvDelimiterAndChoice) {
  struct Case {
    const char* text;
    char expected;
  };
  const Case cases[] = {{"\t", '\t'}, {"\\t", '\t'}, {" ", ' '}, {";", ';'},  {",", ','},
                        {"|", ','},   {"", ','},     {";;", ','}, {"\xC2\xA7", ','}};
  for (const auto& c : cases) EXPECT_EQ(parse_csv_delimiter(c.text), c.expected) << c.text;

  auto tc4 = select_line_parser(LineDialect::tc4_ascii, ";");
  EXPECT_NE(dynamic_cast<Tc4Parser*>(tc4.get()), nullptr);
  auto csv = select_line_parser(LineDialect::csv_line, "\\t");
  // ASSERT rather than EXPECT, since the next line dereferences the same cast.
  ASSERT_NE(dynamic_cast<CsvParser*>(csv.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CsvParser*>(csv.get())->delimiter(), '\t');
}

// The whole text must be a number, so surrounding spaces and trailing characters give no value.
// Overflow and underflow are accepted: "1e400" becomes infinity and "1e-400" becomes 0.
TEST(NumberText, Syntax) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"1", 1.0},      {"-1.5", -1.5}, {"+2", 2.0},    {".5", 0.5},     {"5.", 5.0},      {"1e3", 1000.0},
      {"1E-2", 0.01},  {"1e+2", 100},  {"INF", inf},   {"-Infinity", -inf}, {"1e400", inf}, {"1e-400", 0.0},
      {".", {}},       {"", {}},       {"+", {}},      {"+-1", {}},     {"--1", {}},      {"1e", {}},
      {"0x10", {}},    {"1,000", {}},  {" 1", {}},     {"1 ", {}},      {"nan(1)", {}},   {"infinit", {}},
      {"e5", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_number_text(c.text), c.expected) << c.text;
  // Checked apart from the table because NaN never compares equal, not even to itself.
  auto nan = parse_number_text("NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

}  // namespace
}  // namespace quillmor::hardware
