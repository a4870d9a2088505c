#include <gtest/gtest.h>

#include "hardware/connectors/phidget/phidget_codes.hpp"

namespace quillmor::hardware {
namespace {

TEST(PhidgetCodes, ReturnCodeFolding) {
  const std::pair<int, int> cases[] = {{0, 0},   {1, 1},   {22, 22}, {23, 28}, {24, 28}, {25, 28}, {26, 26},
                                       {28, 28}, {29, 28}, {31, 31}, {36, 28}, {47, 28}, {49, 28}, {52, 52},
                                       {67, 67}, {68, 28}, {100, 28}, {-3, 28}};
  for (auto [code, folded] : cases) EXPECT_EQ(phidget_return_code(code), folded) << code;
}

TEST(PhidgetCodes, ThermocoupleTypesAndIntervals) {
  const std::pair<ProbeType, int> types[] = {{ProbeType::k, 2},     {ProbeType::j, 1},      {ProbeType::t, 4},
                                             {ProbeType::e, 3},     {ProbeType::pt100, 2},  {ProbeType::pt1000, 2},
                                             {ProbeType::ir, 2},    {ProbeType::vendor, 2}};
  for (auto [probe, type] : types) EXPECT_EQ(phidget_thermocouple_type(probe), type);
  EXPECT_EQ(phidget_data_interval_ms(0), 50u);
  EXPECT_EQ(phidget_data_interval_ms(50), 50u);
  EXPECT_EQ(phidget_data_interval_ms(250), 250u);
}

TEST(PhidgetCodes, OpenFailureBusyOrNotAttached) {
  struct Case {
    const char* description;
    ConnectorErrorKind kind;
  } cases[] = {
      {"Resource BUSY", ConnectorErrorKind::busy_port},
      {"Error 0x10 returned", ConnectorErrorKind::busy_port},
      {"Channel In Use", ConnectorErrorKind::busy_port},
      {"Timed Out", ConnectorErrorKind::disconnected},
      {"Unknown", ConnectorErrorKind::disconnected},
  };
  for (const auto& c : cases) {
    const auto error = phidget_open_error("bt", c.description);
    EXPECT_EQ(error.kind, c.kind) << c.description;
    EXPECT_TRUE(error.message.starts_with("Phidget channel bt ")) << error.message;
    EXPECT_TRUE(error.message.ends_with(std::string("(") + c.description + ")")) << error.message;
  }
  EXPECT_EQ(phidget_open_error("et", "Timed Out").message,
            "Phidget channel et did not attach within 8s. Check the 1048 is plugged into USB and not held by another "
            "app. (Timed Out)");
}

}  // namespace
}  // namespace quillmor::hardware
