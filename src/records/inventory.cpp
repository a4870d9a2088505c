#include "records/inventory.hpp"

#include <array>

#include "db/statement.hpp"
#include "records/transaction.hpp"

namespace quillmor::records {

// The events of the account in use (and those made before any account was): events of other
// accounts are theirs alone, and neither count here nor go with a wipe.
#define QM_OF_ACCOUNT_IN_USE \
  "(account IS NULL OR account = (SELECT value FROM settings WHERE key = '_sync_account'))"

Result<Value> has_local_inventory_data(sqlite3* conn) {
  auto stmt = db::Statement::prepare(conn,
                                     "SELECT (SELECT COUNT(*) FROM beans WHERE sync_status = 'local_only') + "
                                     "(SELECT COUNT(*) FROM dry_inventory WHERE sync_status = 'local_only') + "
                                     "(SELECT COUNT(*) FROM sync_outbox WHERE completed_at IS NULL AND " QM_OF_ACCOUNT_IN_USE ")");
  if (!stmt) return Error(stmt.error()).context("counting local-only rows");
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("counting local-only rows");
  return Value(*row && stmt->int64(0) > 0);
}

namespace {

constexpr std::array<const char*, 7> kWipeStatements{
    "DELETE FROM beans",         "DELETE FROM suppliers",      "DELETE FROM warehouse_locations",
    "DELETE FROM dry_inventory", "DELETE FROM bean_purchases", "DELETE FROM inventory_transactions",
    "DELETE FROM schedules",
};

// A kept event that names a schedule of the wipe by its local uuid would wait for that schedule's
// cloud id for ever: the link goes, and the cloud id the schedule had (if any) takes its place.
constexpr const char* kUnlinkWipedSchedules =
    "UPDATE sync_outbox SET payload = json_remove(json_set(payload, '$.roast_schedule_id', "
    "COALESCE(json_extract(payload, '$.roast_schedule_id'), (SELECT id FROM schedules WHERE local_uuid = "
    "json_extract(sync_outbox.payload, '$.didadir_local_schedule_uuid')))), '$.didadir_local_schedule_uuid') "
    "WHERE completed_at IS NULL AND " QM_OF_ACCOUNT_IN_USE " AND event_type IN (SELECT value FROM json_each(?1)) AND json_valid(payload) "
    "AND json_type(payload) = 'object' AND json_extract(payload, '$.didadir_local_schedule_uuid') IN "
    "(SELECT local_uuid FROM schedules)";

constexpr const char* kDropOtherEvents =
    "DELETE FROM sync_outbox WHERE " QM_OF_ACCOUNT_IN_USE " AND (completed_at IS NOT NULL OR event_type NOT IN "
    "(SELECT value FROM json_each(?1)))";

}  // namespace

Result<Value> truncate_inventory(sqlite3* conn, const std::string& kept_event_types) {
  return in_transaction(conn, "starting wipe txn", "committing wipe", [&]() -> Result<Value> {
    // The outbox first: the link rewrite reads the schedules before they go.
    if (auto s = db::run(conn, "clearing table", kUnlinkWipedSchedules, kept_event_types); !s) return s.error();
    if (auto s = db::run(conn, "clearing table", kDropOtherEvents, kept_event_types); !s) return s.error();
    for (const char* sql : kWipeStatements) {
      if (auto s = db::exec(conn, sql); !s) return Error(s.error()).context("clearing table");
    }
    return Value(nullptr);
  });
}

#undef QM_OF_ACCOUNT_IN_USE

}  // namespace quillmor::records
