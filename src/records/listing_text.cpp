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

ListingText::ListingText(std::size_t expected_rows) : expected_rows_(expected_rows) {
  text_.assign(kAnswerHeadroom, ' ');
  text_.push_back('[');
}

std::string& ListingText::next_row() {
  if (rows_ == 1) reserve_for_all();
  if (rows_ > 0) text_.push_back(',');
  ++rows_;
  return text_;
}

void ListingText::reserve_for_all() {
  const std::size_t first_row = text_.size() - kAnswerHeadroom - 1;
  // A quarter more than the first row's size for every row, and room for the closing bracket and
  // the envelope's own.
  const std::size_t wanted = text_.size() + expected_rows_ * (first_row + 1) / 4 * 5 + 16;
  text_.reserve(std::min(wanted, kMaxReservation));
}

std::string ListingText::finish() && {
  text_.push_back(']');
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
