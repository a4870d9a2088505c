/*
 * Checks the planning of a register scan and the summary kept for each register. A requested count
 * is first clamped to the address space and then split into requests, so the two functions are
 * used in that order. Rows then take the observed values one at a time and are written out as
 * JSON.
 */
#include <gtest/gtest.h>

#include "hardware/connectors/modbus/register_scan_plan.hpp"

namespace quillmor::hardware {
namespace {

TEST(RegisterScanPlan, CountAndSecondsClamps) {
  // The count is held to 1 through 256, then to the addresses left: from 65400 there are 65536 -
  // 65400 = 136.
  struct Case {
    std::uint32_t count;
    std::uint16_t start;
    std::uint32_t expected;
  } counts[] = {{0, 0, 1}, {1, 0, 1}, {300, 0, 256}, {256, 0, 256}, {250, 100, 250},
                {256, 65535, 1}, {256, 65400, 136}, {10, 65530, 6}, {0, 65535, 1}};
  for (const auto& c : counts) EXPECT_EQ(clamp_scan_count(c.count, c.start), c.expected) << c.count << "@" << c.start;
  EXPECT_EQ(clamp_scan_seconds(0), 2u);
  EXPECT_EQ(clamp_scan_seconds(1), 2u);
  EXPECT_EQ(clamp_scan_seconds(12), 12u);
  EXPECT_EQ(clamp_scan_seconds(120), 30u);
}

TEST(RegisterScanPlan, RequestsOfAtMost120Registers) {
  EXPECT_EQ(scan_requests(100, 250), (std::vector<ScanRequest>{{100, 120}, {220, 120}, {340, 10}}));
  EXPECT_EQ(scan_requests(0, 1), (std::vector<ScanRequest>{{0, 1}}));
  EXPECT_EQ(scan_requests(0, 240), (std::vector<ScanRequest>{{0, 120}, {120, 120}}));
  // Clamping first makes the last request end at address 65535: 65520 + 16 is 65536, one past it.
  const auto last = scan_requests(65400, clamp_scan_count(256, 65400));
  EXPECT_EQ(last, (std::vector<ScanRequest>{{65400, 120}, {65520, 16}}));
}

TEST(RegisterScanPlan, RegisterSpaceByName) {
  EXPECT_EQ(scan_register_space("INPUT"), RegisterSpace::input);
  EXPECT_EQ(scan_register_space("input"), RegisterSpace::input);
  EXPECT_EQ(scan_register_space("holding"), RegisterSpace::holding);
  EXPECT_EQ(scan_register_space(""), RegisterSpace::holding);
  // The whole name must match, in either case; other text falls back to holding.
  EXPECT_EQ(scan_register_space("inputs"), RegisterSpace::holding);
}

TEST(RegisterScanPlan, RowsTrackFirstLastAndRange) {
  RegisterScanRow moving{.address = 7};
  // The values end where they began, so comparing first with last would miss the change.
  for (std::uint16_t v : {5, 7, 5}) moving.observe(v);
  EXPECT_EQ(register_scan_row_to_json(moving).dump(),
            R"({"address":7,"first":5,"last":5,"min":5,"max":7,"changed":true})");

  RegisterScanRow steady;
  for (int i = 0; i < 3; ++i) steady.observe(65535);
  EXPECT_FALSE(steady.changed());
  EXPECT_EQ(steady.min, 65535);

  // Without a reading, min and max keep their extreme starting values, and changed must still be
  // false although they differ.
  const RegisterScanRow never_read{.address = 9};
  EXPECT_EQ(register_scan_row_to_json(never_read).dump(),
            R"({"address":9,"first":0,"last":0,"min":9223372036854775807,"max":-9223372036854775808,"changed":false})");
}

}  // namespace
}  // namespace quillmor::hardware
