/*
 * Changes a lot's weight by reading its whole JSON document, computing a new balance and writing
 * the document back with a new updated_at. Lowering and refunding share the load and store helpers
 * and differ in the arithmetic and in how they treat a missing lot. No transaction is opened here,
 * so a caller that ties the change to other writes must open one around the call.
 */
#include "records/lot_weight.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "db/statement.hpp"
#include "records/json_document.hpp"

namespace quillmor::records {
namespace {

// The lot's stored text, none when there is no such lot.
Result<std::optional<std::string>> load_lot(sqlite3* conn, const std::string& lot_local_uuid, const char* phrase) {
  // The query does not look at deleted_at, so a soft-deleted lot is still found and its weight can
  // change.
  auto stmt = db::Statement::prepare(conn, "SELECT data FROM dry_inventory WHERE local_uuid = ?1");
  if (!stmt) return Error(stmt.error()).context(phrase);
  auto row = stmt->bind(1, lot_local_uuid).step();
  if (!row) return Error(row.error()).context(phrase);
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(stmt->text(0));
}

Status store_lot(sqlite3* conn, const std::string& lot_local_uuid, std::int64_t now, const Json& lot,
                 const char* write_phrase) {
  auto text = dump_document(lot);
  if (!text) return Error(text.error()).context("serialising lot data");
  if (auto s = db::run(conn, write_phrase, "UPDATE dry_inventory SET data = ?2, updated_at = ?3 WHERE local_uuid = ?1", lot_local_uuid, *text, now); !s) return s.error();
  return {};
}

}  // namespace

Result<double> decrement_lot_weight(sqlite3* conn, const std::string& lot_local_uuid, std::int64_t now, double grams) {
  // A NaN would make the comparison below false and so set the balance to zero.
  if (!std::isfinite(grams) || grams < 0) return Error("weight must be a finite number of grams, zero or more");
  auto stored = load_lot(conn, lot_local_uuid, "loading lot for writeoff");
  if (!stored) return stored.error();
  if (!*stored) return Error("Lot not found");
  auto lot = parse_object(**stored);
  if (!lot) return Error(lot.error()).context("stored lot data is not readable").context("parsing lot data");
  const double balance = weight_balance(*lot);
  // Taking 1500 from 1200 leaves 0 and answers 1200; a stored balance of -50 is raised to 0 and
  // answers 0 taken.
  const double remaining = balance - grams > 0 ? balance - grams : 0.0;
  const double taken = std::max(0.0, std::max(balance, 0.0) - remaining);
  (*lot)["weight_balance"] = weight_json(remaining);
  if (auto s = store_lot(conn, lot_local_uuid, now, *lot, "writing decremented lot"); !s) return s.error();
  return taken;
}

Result<bool> refund_lot_weight(sqlite3* conn, const std::string& lot_local_uuid, std::int64_t now, double grams) {
  auto stored = load_lot(conn, lot_local_uuid, "loading lot for refund");
  if (!stored) return stored.error();
  if (!*stored) return false;
  // A missing balance counts as 0, so refunding 300 to a lot without one leaves 300.
  auto lot = parse_object(**stored);
  if (!lot) return Error(lot.error()).context("stored lot data is not readable").context("parsing lot data");
  (*lot)["weight_balance"] = weight_json(weight_balance(*lot) + grams);
  if (auto s = store_lot(conn, lot_local_uuid, now, *lot, "writing refunded lot"); !s) return s.error();
  return true;
}

}  // namespace quillmor::records
