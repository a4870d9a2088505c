#include "records/inventory.hpp"

#include <array>

#include "db/statement.hpp"
#include "records/transaction.hpp"

namespace quillmor::records {

Result<Value> has_local_inventory_data(sqlite3* conn) {
  auto stmt = db::Statement::prepare(conn,
                                     "SELECT (SELECT COUNT(*) FROM beans WHERE sync_status = 'local_only') + "
                                     "(SELECT COUNT(*) FROM dry_inventory WHERE sync_status = 'local_only') + "
                                     "(SELECT COUNT(*) FROM sync_outbox WHERE completed_at IS NULL)");
  if (!stmt) return Error(stmt.error()).context("counting local-only rows");
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("counting local-only rows");
  return Value(*row && stmt->int64(0) > 0);
}

namespace {

constexpr std::array<const char*, 8> kWipeStatements{
    "DELETE FROM beans",         "DELETE FROM suppliers",      "DELETE FROM warehouse_locations",
    "DELETE FROM dry_inventory", "DELETE FROM bean_purchases", "DELETE FROM inventory_transactions",
    "DELETE FROM sync_outbox",   "DELETE FROM schedules",
};

}  // namespace

Result<Value> truncate_inventory(sqlite3* conn) {
  return in_transaction(conn, "starting wipe txn", "committing wipe", [&]() -> Result<Value> {
    for (const char* sql : kWipeStatements) {
      if (auto s = db::exec(conn, sql); !s) return Error(s.error()).context("clearing table");
    }
    return Value(nullptr);
  });
}

}  // namespace quillmor::records
