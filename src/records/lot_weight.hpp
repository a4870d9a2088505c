#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "lib/error.hpp"

namespace quillmor::records {

// Lowers a lot's `weight_balance` by `grams`, never below zero, and moves its `updated_at`.
// Answers the grams actually taken (never more than the lot held), so whoever reserved them can
// give back exactly that. A negative or non-finite amount is refused: it would create stock.
Result<double> decrement_lot_weight(sqlite3* conn, const std::string& lot_local_uuid, std::int64_t now, double grams);

// Gives `grams` back to a lot. A lot that is gone is left alone (answers false).
Result<bool> refund_lot_weight(sqlite3* conn, const std::string& lot_local_uuid, std::int64_t now, double grams);

}  // namespace quillmor::records
