#include "records/outbox.hpp"

#include <array>

#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "lib/json_text.hpp"
#include "records/listing_text.hpp"
#include "records/row_mapper.hpp"
#include "records/transaction.hpp"

namespace quillmor::records {

Status enqueue_outbox_event(sqlite3* conn, const std::string& event_uuid, std::string_view event_type,
                            const std::string& payload, const std::optional<std::string>& local_uuid,
                            std::int64_t created_at) {
  // The event belongs to the account whose records the tables hold now (see sync_account.hpp).
  return db::run(conn, "enqueueing outbox event",
                 "INSERT INTO sync_outbox (event_uuid, event_type, payload, local_uuid, created_at, account) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, (SELECT value FROM settings WHERE key = '_sync_account'))",
                 event_uuid, event_type, payload, local_uuid, created_at);
}

Value respond_event_uuid(const std::string& event_uuid) {
  Value answer = Value::object();
  answer["didadir_event_uuid"] = event_uuid;
  return answer;
}

Result<std::string> list_pending_outbox_text(sqlite3* conn) {
  // Insertion order breaks ties between events of the same millisecond, so the cloud receives a
  // row's changes in the order they were made.
  auto stmt = db::Statement::prepare(conn,
                                     "SELECT event_uuid, event_type, payload, local_uuid, created_at, attempts, "
                                     "last_error, completed_at, result, account FROM sync_outbox WHERE completed_at IS NULL "
                                     "ORDER BY created_at ASC, rowid ASC");
  if (!stmt) return Error(stmt.error()).context("preparing outbox query");
  ListingText events(expected_rows(conn, "SELECT COUNT(*) FROM sync_outbox WHERE completed_at IS NULL"));
  while (true) {
    auto row = stmt->step();
    if (!row) return Error(row.error()).context("running outbox query");
    if (!*row) break;
    RowWriter write(*stmt, events.next_row());
    write.text("event_uuid", 0)
        .text("event_type", 1)
        .text("payload", 2)
        .optional_text("local_uuid", 3)
        .integer("created_at", 4)
        .integer("attempts", 5)
        .optional_text("last_error", 6)
        .optional_integer("completed_at", 7)
        .optional_text("result", 8)
        .optional_text("account", 9);
    if (!write.finish()) return Error("stored value of an unexpected type").context("mapping outbox row");
  }
  return std::move(events).finish();
}

namespace {

// Tables that a pull fills from the cloud: a row there holding the cloud id and not linked to the
// completing event is the pulled copy of the same record.
struct CopyBackTable {
  const char* update_sql;
  const char* remove_pulled_copy_sql;  // null where no pull writes the table
};

constexpr std::array<CopyBackTable, 8> kCopyBackTables{{
    {"UPDATE dry_inventory SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL",
     "DELETE FROM dry_inventory WHERE id = ?2 AND local_uuid <> ?1 AND "
     "EXISTS (SELECT 1 FROM dry_inventory WHERE local_uuid = ?1 AND id IS NULL)"},
    {"UPDATE inventory_transactions SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL", nullptr},
    {"UPDATE beans SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL",
     "DELETE FROM beans WHERE id = ?2 AND local_uuid <> ?1 AND "
     "EXISTS (SELECT 1 FROM beans WHERE local_uuid = ?1 AND id IS NULL)"},
    {"UPDATE suppliers SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL",
     "DELETE FROM suppliers WHERE id = ?2 AND local_uuid <> ?1 AND "
     "EXISTS (SELECT 1 FROM suppliers WHERE local_uuid = ?1 AND id IS NULL)"},
    {"UPDATE warehouse_locations SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL",
     "DELETE FROM warehouse_locations WHERE id = ?2 AND local_uuid <> ?1 AND "
     "EXISTS (SELECT 1 FROM warehouse_locations WHERE local_uuid = ?1 AND id IS NULL)"},
    {"UPDATE schedules SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL", nullptr},
    {"UPDATE coffee_profiles SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL",
     "DELETE FROM coffee_profiles WHERE id = ?2 AND local_uuid <> ?1 AND "
     "EXISTS (SELECT 1 FROM coffee_profiles WHERE local_uuid = ?1 AND id IS NULL)"},
    {"UPDATE cuppings SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL",
     "DELETE FROM cuppings WHERE id = ?2 AND local_uuid <> ?1 AND "
     "EXISTS (SELECT 1 FROM cuppings WHERE local_uuid = ?1 AND id IS NULL)"},
}};

// Best effort per statement: a copy-back that cannot be applied (for example two local rows
// claiming one cloud id) leaves that table alone and the completion goes on.
void run_ignoring_failure(sqlite3* conn, const char* sql, const std::string& local_uuid, std::int64_t cloud_id) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return;
  (void)stmt->bind(1, local_uuid).bind(2, cloud_id).run();
}

}  // namespace

Status complete_outbox_event(sqlite3* conn, const std::string& event_uuid, std::optional<std::int64_t> cloud_id,
                             const std::string& result_json) {
  const auto now = now_ms();
  auto done = in_transaction(conn, "starting txn", "committing outbox completion", [&]() -> Result<Value> {
    if (auto s =
            db::run(conn, "marking outbox completed",
                    "UPDATE sync_outbox SET completed_at = ?2, result = ?3, last_error = NULL WHERE event_uuid = ?1",
                    event_uuid, now, result_json);
        !s) {
      return s.error();
    }
    if (!cloud_id) return Value(nullptr);
    auto lookup = db::Statement::prepare(conn, "SELECT local_uuid FROM sync_outbox WHERE event_uuid = ?1");
    if (!lookup) return Error(lookup.error()).context("looking up local_uuid for outbox");
    auto row = lookup->bind(1, event_uuid).step();
    if (!row) return Error(row.error()).context("looking up local_uuid for outbox");
    if (!*row || lookup->is_null(0)) return Value(nullptr);
    const std::string local_uuid = lookup->text(0);
    for (const auto& table : kCopyBackTables) {
      // A pull that ran before this completion inserted the cloud's copy as a row of its own; it
      // gives way to the local row, which takes the cloud id, so the record is listed once.
      if (table.remove_pulled_copy_sql) run_ignoring_failure(conn, table.remove_pulled_copy_sql, local_uuid, *cloud_id);
      run_ignoring_failure(conn, table.update_sql, local_uuid, *cloud_id);
      // A failure that ended the whole transaction (disk full, I/O) must not let later statements
      // run outside it; the completion then fails and stays pending.
      if (sqlite3_get_autocommit(conn)) return Error("transaction ended by a failed copy-back");
    }
    return Value(nullptr);
  });
  if (!done) return done.error();
  return {};
}

Status record_outbox_failure(sqlite3* conn, const std::string& event_uuid, const std::string& error) {
  return db::run(conn, "recording outbox failure",
                 "UPDATE sync_outbox SET attempts = attempts + 1, last_error = ?2 WHERE event_uuid = ?1", event_uuid,
                 error);
}

Status record_outbox_error(sqlite3* conn, const std::string& event_uuid, const std::string& error) {
  return db::run(conn, "recording outbox failure", "UPDATE sync_outbox SET last_error = ?2 WHERE event_uuid = ?1",
                 event_uuid, error);
}

Status reset_outbox_attempts(sqlite3* conn) {
  return db::run(conn, "resetting outbox attempts",
                 "UPDATE sync_outbox SET attempts = 0 WHERE completed_at IS NULL AND attempts > 0");
}

Status reset_one_outbox_event(sqlite3* conn, const std::string& event_uuid) {
  return db::run(conn, "resetting single outbox event",
                 "UPDATE sync_outbox SET attempts = 0 WHERE event_uuid = ?1 AND completed_at IS NULL", event_uuid);
}

Status discard_outbox_event(sqlite3* conn, const std::string& event_uuid) {
  return db::run(conn, "discarding outbox event",
                 "UPDATE sync_outbox SET completed_at = ?2, result = '{\"discarded\":true}' "
                 "WHERE event_uuid = ?1 AND completed_at IS NULL",
                 event_uuid, now_ms());
}

}  // namespace quillmor::records
