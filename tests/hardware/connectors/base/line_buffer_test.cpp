#include "hardware/connectors/base/line_buffer.hpp"

#include <gtest/gtest.h>

namespace quillmor::hardware {
namespace {

using Take = LineBuffer::Take;

TEST(LineBuffer, KeepsALineCutByATimeoutAndSplitsSeveralLines) {
  LineBuffer buffer;
  std::string line;
  buffer.append("25.1,18");
  EXPECT_EQ(buffer.take_line(line), Take::incomplete);
  buffer.append("0.5,200\r\n21,1");
  ASSERT_EQ(buffer.take_line(line), Take::line);
  EXPECT_EQ(line, "25.1,180.5,200\r\n");
  EXPECT_EQ(buffer.take_line(line), Take::incomplete);
  buffer.append("90,210\n\n1,2,3\n");
  ASSERT_EQ(buffer.take_line(line), Take::line);
  EXPECT_EQ(line, "21,190,210\n");
  ASSERT_EQ(buffer.take_line(line), Take::line);
  EXPECT_EQ(line, "\n");
  ASSERT_EQ(buffer.take_line(line), Take::line);
  EXPECT_EQ(line, "1,2,3\n");
  EXPECT_EQ(buffer.pending(), 0u);
}

TEST(LineBuffer, CarriageReturnAloneEndsNoLine) {
  LineBuffer buffer;
  std::string line;
  buffer.append("1,2,3\r4,5,6\r");
  EXPECT_EQ(buffer.take_line(line), Take::incomplete);
}

TEST(LineBuffer, DropsAnOverlongLineUpToItsLineFeed) {
  LineBuffer buffer(16);
  std::string line;
  buffer.append(std::string(10, 'x'));
  EXPECT_EQ(buffer.take_line(line), Take::incomplete);
  buffer.append(std::string(10, 'x'));
  EXPECT_EQ(buffer.take_line(line), Take::too_long);
  EXPECT_EQ(buffer.pending(), 0u);  // nothing of it is held
  buffer.append(std::string(10, 'x'));
  EXPECT_EQ(buffer.take_line(line), Take::incomplete);
  // A stream that never ends its line is reported again for each further line's worth.
  buffer.append(std::string(100, 'x'));
  EXPECT_EQ(buffer.take_line(line), Take::too_long);
  EXPECT_EQ(buffer.pending(), 0u);
  buffer.append("xx\n1,2,3\n");
  ASSERT_EQ(buffer.take_line(line), Take::line);
  EXPECT_EQ(line, "1,2,3\n");

  // A whole overlong line in one piece is dropped as well; a line at the limit is kept.
  buffer.append(std::string(17, 'y') + "\n" + std::string(16, 'z') + "\n");
  EXPECT_EQ(buffer.take_line(line), Take::too_long);
  ASSERT_EQ(buffer.take_line(line), Take::line);
  EXPECT_EQ(line, std::string(16, 'z') + "\n");
}

}  // namespace
}  // namespace quillmor::hardware
