#include "records/listing_text.hpp"

#include <algorithm>

#include "db/statement.hpp"
#include "lib/call.hpp"

namespace quillmor::records {
namespace {

// Beyond this the text grows as any string does: a first row far larger than the rest must not
// reserve gigabytes.
constexpr std::size_t kMaxReservation = std::size_t{64} << 20;

}  // namespace

ListingText::ListingText(std::size_t expected_rows)
    : text_(kAnswerHeadroom, ' '), cursor_(text_), expected_rows_(expected_rows) {
  cursor_.put('[');
}

TextCursor& ListingText::next_row() {
  if (rows_ == 1) make_room_for_all();
  if (rows_ > 0) cursor_.put(',');
  ++rows_;
  return cursor_;
}

void ListingText::make_room_for_all() {
  const std::size_t first_row = cursor_.size() - kAnswerHeadroom - 1;
  // A quarter more than the first row's size for every row, and room for the closing bracket and
  // the envelope's own.
  const std::size_t wanted = cursor_.size() + expected_rows_ * (first_row + 1) / 4 * 5 + 16;
  cursor_.reserve_total(std::min(wanted, kMaxReservation));
}

std::string ListingText::finish() && {
  cursor_.put(']');
  cursor_.close();
  return std::move(text_);
}

std::size_t expected_rows(sqlite3* conn, std::string_view count_sql) {
  auto stmt = db::Statement::prepare(conn, count_sql);
  if (!stmt) return 0;
  auto row = stmt->step();
  if (!row || !*row) return 0;
  return static_cast<std::size_t>(std::max<std::int64_t>(stmt->int64(0), 0));
}

}  // namespace quillmor::records
