/*
 * Checks the functions that turn a TC4 answer line into a roast sample and the sample into JSON,
 * with no port or thread involved. A line is first parsed into a list of floats, the list is then
 * accepted or refused, and an accepted list is built into a sample together with a timestamp, the
 * elapsed seconds and, for the rate of rise, the previous sample. Values count by position: second
 * and third are et and bt, fourth and fifth inlet and stack, sixth and seventh gas and fan.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "connections/tc4_line.hpp"

namespace quillmor::connections {
namespace {

// Uses EXPECT because ASSERT can't be used in a function that returns a value, so a refused line
// is reported and still built. No previous sample is given, which is why the rate is 0 in each
// case below.
RoastSample sample_of(const std::string& line) {
  auto values = parse_usb_tc4_line(line);
  EXPECT_TRUE(tc4_reading_accepted(values)) << line;
  return build_roast_sample(values, 1000, 1.0f, std::nullopt);
}

TEST(Tc4Line, MapsAnswerLinesToSamples) {
  struct Case {
    std::string line;
    float et, bt;
    std::optional<float> inlet, stack;
    std::uint16_t gas, fan;
  };
  // Gas and fan are rounded and held within 0 to 100: 55.5 gives 56, 60.4 gives 60, 130 gives 100
  // and -5 gives 0. An infinite gas is clamped to 100 as well, while NaN gives 0. 1e39 is beyond a
  // float's range and counts as infinite, so that inlet is null. The temperatures -50 and 700 are
  // themselves still accepted.
  const Case cases[] = {
      {"21.5,180.2,150.7", 180.2f, 150.7f, std::nullopt, std::nullopt, 0, 0},
      {"21.5,180.2,150.7,210.0", 180.2f, 150.7f, 210.0f, std::nullopt, 0, 0},
      {"21.5,180.2,150.7,210.0,95.5,55.5,60.4", 180.2f, 150.7f, 210.0f, 95.5f, 56, 60},
      {"21.5,180.2,150.7,210,95.5,130,60", 180.2f, 150.7f, 210.0f, 95.5f, 100, 60},
      {"21.5,180.2,150.7,210,95.5,-5,-0.4", 180.2f, 150.7f, 210.0f, 95.5f, 0, 0},
      {"21.5,180.2,150.7,210,95.5,40", 180.2f, 150.7f, 210.0f, 95.5f, 0, 0},  // six values: no gas, no fan
      {"21.5,abc,180.2,150.7", 180.2f, 150.7f, std::nullopt, std::nullopt, 0, 0},
      {"  21.5 , 180.2 ,\t150.7  ", 180.2f, 150.7f, std::nullopt, std::nullopt, 0, 0},
      {"0,-50,700", -50.0f, 700.0f, std::nullopt, std::nullopt, 0, 0},
      {"+1,1e2,2.5E1", 100.0f, 25.0f, std::nullopt, std::nullopt, 0, 0},
      // Values that are not finite are never cast: inlet and stack become null, gas and fan 0.
      {"1,100,150,NaN,inf,nan,NaN", 100.0f, 150.0f, std::nullopt, std::nullopt, 0, 0},
      {"1,100,150,1e39,-infinity,inf,-inf", 100.0f, 150.0f, std::nullopt, std::nullopt, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RoastSample s = sample_of(c.line);
    EXPECT_FLOAT_EQ(s.et_c, c.et);
    EXPECT_FLOAT_EQ(s.bt_c, c.bt);
    EXPECT_EQ(s.inlet_c, c.inlet);
    EXPECT_EQ(s.stack_c, c.stack);
    EXPECT_EQ(s.gas_pct, c.gas);
    EXPECT_EQ(s.fan_pct, c.fan);
    EXPECT_EQ(s.drum_rpm, 0);
    EXPECT_EQ(s.damper_pct, std::nullopt);
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.ror_c_per_min, 0.0f);
  }
}

// A reading needs at least three values, with et and bt finite and from -50 to 700. NaN and inf do
// parse as numbers, so they keep their place in the list and make the line fail instead of being
// skipped.
TEST(Tc4Line, RejectsLinesWithoutAReading) {
  const char* rejected[] = {
      "", "   ", "21.5,180.2", "21.5,701,150", "21.5,180,-50.5", "21.5,NaN,150", "21.5,180,inf", "ok",
      "0x10,100,100",  // hexadecimal is no number: only two values remain
  };
  for (const char* line : rejected) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(tc4_reading_accepted(parse_usb_tc4_line(line)));
  }
  // Pieces that are no number are skipped and the rest move up: this is a reading after all.
  EXPECT_EQ(parse_usb_tc4_line("#0,nan(1),100,120,"), (std::vector<float>{100.0f, 120.0f}));
  // The three values left put 100 in the et place and 120 in the bt place.
  EXPECT_EQ(parse_usb_tc4_line("1,x,100,120"), (std::vector<float>{1.0f, 100.0f, 120.0f}));
}

TEST(Tc4Line, ParsesNumbersLikeAFloatParser) {
  EXPECT_EQ(parse_tc4_number("12"), 12.0f);
  EXPECT_EQ(parse_tc4_number("-3.5"), -3.5f);
  EXPECT_EQ(parse_tc4_number(".5"), 0.5f);
  EXPECT_EQ(parse_tc4_number("5."), 5.0f);
  // A number too small for a float becomes 0 and one too large becomes infinity; neither counts as
  // a parse failure.
  EXPECT_EQ(parse_tc4_number("1e-50"), 0.0f);
  EXPECT_TRUE(std::isinf(*parse_tc4_number("1e50")));
  EXPECT_TRUE(std::isnan(*parse_tc4_number("NaN")));
  // The whole text has to be the number, so a leading blank or a trailing letter is refused.
  // Blanks around a value are accepted in a full line, so they are removed before this step.
  for (const char* bad : {"", "+", "-", "+-1", "1e", ".", "1.2.3", "12a", "nan(1)", "infinit", " 1"}) {
    EXPECT_EQ(parse_tc4_number(bad), std::nullopt) << bad;
  }
}

TEST(Tc4Line, RateOfRiseFollowsThePreviousSample) {
  // Only bt, here 160, enters the rate. PreviousSample holds the earlier elapsed seconds and then
  // the earlier bt. The last case below would otherwise give 60 degrees in 0.005 s, or 720000 a
  // minute.
  auto values = parse_usb_tc4_line("0,200,160");
  // First sample of a connection.
  EXPECT_EQ(build_roast_sample(values, 0, 5.0f, std::nullopt).ror_c_per_min, 0.0f);
  // 10 degrees in 2 seconds is 300 degrees a minute.
  EXPECT_FLOAT_EQ(build_roast_sample(values, 0, 5.0f, PreviousSample{3.0f, 150.0f}).ror_c_per_min, 300.0f);
  // Falling temperature gives a negative rate.
  EXPECT_FLOAT_EQ(build_roast_sample(values, 0, 4.0f, PreviousSample{3.0f, 161.0f}).ror_c_per_min, -60.0f);
  // Too close to the previous sample: no rate.
  EXPECT_EQ(build_roast_sample(values, 0, 5.005f, PreviousSample{5.0f, 100.0f}).ror_c_per_min, 0.0f);
}

TEST(Tc4Line, SampleJsonKeepsKeyOrderAndShortFloats) {
  auto sample = build_roast_sample(parse_usb_tc4_line("21.5,180.2,150.7,210.0,95.5,55.5,60.4"), 1700000000123, 2.5f,
                                   std::nullopt);
  // Compares the dumped text, which fixes the key order and the digits. A float such as 150.7
  // widened plainly to double would print a long tail of digits instead.
  EXPECT_EQ(to_json(sample).dump(),
            R"({"timestampMs":1700000000123,"elapsedSeconds":2.5,"btC":150.7,"etC":180.2,"rorCPerMin":0.0,)"
            R"("gasPct":56,"fanPct":60,"drumRpm":0,"inletC":210.0,"stackC":95.5,"damperPct":null,"state":0})");
  auto bare = build_roast_sample(parse_usb_tc4_line("21.5,180.2,150.7"), 1, 0.0f, std::nullopt);
  EXPECT_EQ(to_json(bare).at("inletC"), nullptr);
  EXPECT_EQ(to_json(bare).at("stackC"), nullptr);
  EXPECT_EQ(to_json(ConnectionEvent{ConnectionEventKind::error, "/dev/ttyUSB0", "open /dev/ttyUSB0: busy"}).dump(),
            R"({"kind":"error","host":"/dev/ttyUSB0","message":"open /dev/ttyUSB0: busy"})");
  // An event without a message keeps the key and sets it to null.
  EXPECT_EQ(to_json(ConnectionEvent{ConnectionEventKind::connected, "/dev/x", std::nullopt}).dump(),
            R"({"kind":"connected","host":"/dev/x","message":null})");
}

}  // namespace
}  // namespace quillmor::connections
