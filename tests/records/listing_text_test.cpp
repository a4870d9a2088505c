// A long listing's answer text: the array it writes, and that it is written in one buffer, not
// moved again and again as it grows.
#include "records/listing_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lib/call.hpp"
#include "lib/json.hpp"

namespace quillmor::records {
namespace {

std::string row_text(int i) { return R"({"n":)" + std::to_string(i) + R"(,"name":"row )" + std::to_string(i) + R"("})"; }

TEST(ListingText, WritesTheArrayAfterTheHeadroomForAnyExpectedCount) {
  struct Case {
    int rows;
    std::size_t expected;
  };
  // The expected count only sizes the buffer: too few, too many or none, the text is the same.
  const Case cases[] = {{0, 0}, {0, 10}, {1, 1}, {3, 0}, {3, 3}, {500, 10}, {500, 500}, {500, 100000}};
  for (const auto& c : cases) {
    ListingText listing(c.expected);
    Json rows = Json::array();
    for (int i = 0; i < c.rows; ++i) {
      listing.next_row().put(row_text(i));
      rows.push_back(Json::parse(row_text(i)));
    }
    const std::string text = std::move(listing).finish();
    ASSERT_GE(text.size(), kAnswerHeadroom);
    EXPECT_EQ(text.substr(0, kAnswerHeadroom), std::string(kAnswerHeadroom, ' '));
    EXPECT_EQ(Json::parse(text), rows) << c.rows << " rows, " << c.expected << " expected";
  }
}

TEST(ListingText, RowsOfTheFirstRowsSizeNeverMoveTheTextAndLeaveRoomForTheEnvelope) {
  ListingText listing(10000);
  listing.next_row().put(row_text(10000));
  TextCursor& second = listing.next_row();
  const char* buffer = second.room(0) - second.size();
  for (int i = 10001; i < 20000; ++i) listing.next_row().put(row_text(i));
  std::string text = std::move(listing).finish();
  EXPECT_EQ(text.data(), buffer);
  EXPECT_GT(text.capacity(), text.size());
}

}  // namespace
}  // namespace quillmor::records
