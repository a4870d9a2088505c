#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/text_cursor.hpp"

namespace quillmor::records {

// The answer text of a long listing, written row by row. It opens with the answer's headroom, so
// the host puts its envelope in place instead of copying the listing behind it; once the first row
// is written it makes room for the expected rows at that row's size, so the text is not moved
// again and again as it grows.
class ListingText {
 public:
  // `expected_rows`: how many rows the listing will likely hold. Only the room made follows it.
  explicit ListingText(std::size_t expected_rows);
  ListingText(const ListingText&) = delete;
  ListingText& operator=(const ListingText&) = delete;

  // Where to write the next row, its separator already written.
  TextCursor& next_row();
  // The finished array.
  std::string finish() &&;

 private:
  void make_room_for_all();
  std::string text_;
  TextCursor cursor_;
  std::size_t expected_rows_;
  std::size_t rows_ = 0;
};

// The number that a `SELECT COUNT(*) ...` query answers, as a listing's expected row count; 0
// when the query fails (the listing's own query then reports the problem).
std::size_t expected_rows(sqlite3* conn, std::string_view count_sql);

}  // namespace quillmor::records
