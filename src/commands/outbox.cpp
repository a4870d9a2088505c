/*
 * Works on sync_outbox, the queue of local changes to be sent to the cloud. An event counts as
 * pending while its completed_at is null; completing or discarding it fills that column, and no
 * statement here deletes an event. Completing does the most, since it also copies the cloud's id
 * into the local row the event was about, all in one transaction. The failure count is stored and
 * reset here but does not hide an event from the pending list. Handlers read their arguments, then
 * do their SQL under the database lock.
 */
#include "commands/outbox.hpp"

#include <array>
#include <functional>
#include <string>

#include "commands/db_command.hpp"
#include "commands/records_db.hpp"
#include "db/statement.hpp"
#include "lib/args.hpp"
#include "lib/uuid.hpp"

namespace quillmor::commands {
namespace {

// Returns the pending events whatever their attempts count, so a reader that wants to give up on
// an event after some number of tries has to decide that itself.
Result<Value> list_pending(sqlite3* conn) {
  // Insertion order breaks ties between events of the same millisecond, so the cloud receives a
  // row's changes in the order they were made.
  auto stmt = db::Statement::prepare(conn,
                                     "SELECT event_uuid, event_type, payload, local_uuid, created_at, attempts, "
                                     "last_error, completed_at, result FROM sync_outbox WHERE completed_at IS NULL "
                                     "ORDER BY created_at ASC, rowid ASC");
  if (!stmt) return Error(stmt.error()).context("preparing outbox query");
  Value events = Value::array();
  while (true) {
    auto row = stmt->step();
    if (!row) return Error(row.error()).context("running outbox query");
    if (!*row) break;
    Value event = Value::object();
    // The numbers below follow the column order of the SELECT, so a column added in the middle
    // shifts the ones after it. completed_at is null in each listed event because of the WHERE
    // clause.
    RowMapper map(*stmt, event);
    map.text("event_uuid", 0)
        .text("event_type", 1)
        .text("payload", 2)
        .optional_text("local_uuid", 3)
        .integer("created_at", 4)
        .integer("attempts", 5)
        .optional_text("last_error", 6)
        .optional_integer("completed_at", 7)
        .optional_text("result", 8);
    // One check covers the nine columns mapped above. A value of the wrong type fails the whole
    // list instead of being skipped, so later changes are not handed out as if the bad event were
    // not there.
    if (!map.ok()) return Error("stored value of an unexpected type").context("mapping outbox row");
    events.push_back(std::move(event));
  }
  return events;
}

// Tables that a pull fills from the cloud: a row there holding the cloud id and not linked to the
// completing event is the pulled copy of the same record.
struct CopyBackTable {
  // Takes the local uuid as ?1 and the cloud id as ?2. The `id IS NULL` condition means a row that
  // already has a cloud id keeps it.
  const char* update_sql;
  const char* remove_pulled_copy_sql;  // null where no pull writes the table
};

// An event does not say which table its local_uuid belongs to, so complete tries each entry, and
// tables without that uuid match nothing. The EXISTS test in the deletes matters for that reason:
// when a bean gets cloud id 7, an unrelated supplier with id 7 must stay, and it does because no
// supplier row with the bean's uuid is waiting for an id. A new table also needs the array size
// raised.
constexpr std::array<CopyBackTable, 8> kCopyBackTables{{
    {"UPDATE dry_inventory SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL",
     "DELETE FROM dry_inventory WHERE id = ?2 AND local_uuid <> ?1 AND "
     "EXISTS (SELECT 1 FROM dry_inventory WHERE local_uuid = ?1 AND id IS NULL)"},
    {"UPDATE inventory_transactions SET id = ?2, sync_status = 'synced' WHERE local_uuid = ?1 AND id IS NULL",
     nullptr},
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
  // A statement that breaks a constraint undoes only its own changes by SQLite's default and
  // leaves the transaction open, so earlier steps still stand. Graver errors can end the
  // transaction, which is why complete checks for that after each table.
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return;
  (void)stmt->bind(1, local_uuid).bind(2, cloud_id).run();
}

// Closes the event and, when a cloud id is given, links the local record to it. The early null
// answers inside the transaction count as success, so the completion mark is kept even where there
// is nothing to copy back. An unknown event uuid also ends in null, because the number of rows
// changed is not looked at.
Result<Value> complete(sqlite3* conn, const std::string& event_uuid, std::optional<std::int64_t> cloud_id,
                       const std::string& result_json) {
  const auto now = db::now_ms();
  return in_transaction(conn, "starting txn", "committing outbox completion", [&]() -> Result<Value> {
    // There is no test for an event that is already completed, so completing it again replaces its
    // time and result. The copy-back then leaves a row alone if its id is already filled. The
    // attempts count stays as it was.
    auto mark = db::Statement::prepare(
        conn, "UPDATE sync_outbox SET completed_at = ?2, result = ?3, last_error = NULL WHERE event_uuid = ?1");
    if (!mark) return Error(mark.error()).context("marking outbox completed");
    if (auto s = mark->bind(1, event_uuid).bind(2, now).bind(3, result_json).run(); !s) {
      return Error(s.error()).context("marking outbox completed");
    }
    if (!cloud_id) return Value(nullptr);
    auto lookup = db::Statement::prepare(conn, "SELECT local_uuid FROM sync_outbox WHERE event_uuid = ?1");
    if (!lookup) return Error(lookup.error()).context("looking up local_uuid for outbox");
    auto row = lookup->bind(1, event_uuid).step();
    if (!row) return Error(row.error()).context("looking up local_uuid for outbox");
    // An event may be queued without a local uuid; there is then no row to link and the completion
    // is finished.
    if (!*row || lookup->is_null(0)) return Value(nullptr);
    const std::string local_uuid = lookup->text(0);
    // Take a local row u1 with a null id and a pulled row p9 with id 42. Completing u1's event
    // with cloud id 42 deletes p9 and then sets u1's id to 42, leaving one row.
    for (const auto& table : kCopyBackTables) {
      // A pull that ran before this completion inserted the cloud's copy as a row of its own; it
      // gives way to the local row, which takes the cloud id, so the record is listed once.
      if (table.remove_pulled_copy_sql) run_ignoring_failure(conn, table.remove_pulled_copy_sql, local_uuid, *cloud_id);
      // The delete has to run before this update. The other way round, the update would fill the
      // id, the delete's EXISTS test would no longer hold, and the pulled copy would stay.
      run_ignoring_failure(conn, table.update_sql, local_uuid, *cloud_id);
      // A failure that ended the whole transaction (disk full, I/O) must not let later statements
      // run outside it; the completion then fails and stays pending.
      if (sqlite3_get_autocommit(conn)) return Error("transaction ended by a failed copy-back");
    }
    return Value(nullptr);
  });
}

// Runs a single statement, which SQLite makes atomic by itself, so no transaction is opened.
// `bind` must set each parameter the SQL uses: an unbound one counts as null, and a comparison
// with null matches no row. An update that matches nothing still answers null, just like one that
// worked.
Result<Value> run_update(sqlite3* conn, const char* sql, const char* phrase,
                         const std::function<void(db::Statement&)>& bind) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return Error(stmt.error()).context(phrase);
  bind(*stmt);
  if (auto s = stmt->run(); !s) return Error(s.error()).context(phrase);
  return Value(nullptr);
}

}  // namespace

void register_outbox_commands(CommandTable& table) {
  table.add("inventory_outbox_pending", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return list_pending(conn); });
  });
  table.add("inventory_outbox_complete", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_uuid = arg<std::string>(call, "eventUuid");
    auto cloud_id = optional_arg<std::int64_t>(call, "cloudId");
    auto result_json = arg<std::string>(call, "resultJson");
    return with_lock(*database, [&](sqlite3* conn) { return complete(conn, event_uuid, cloud_id, result_json); });
  });
  table.add("inventory_outbox_fail", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_uuid = arg<std::string>(call, "eventUuid");
    auto error = arg<std::string>(call, "error");
    return with_lock(*database, [&](sqlite3* conn) {
      // completed_at is not touched, so the event stays pending: a second failure takes attempts
      // from 1 to 2 and replaces the earlier error text.
      return run_update(conn, "UPDATE sync_outbox SET attempts = attempts + 1, last_error = ?2 WHERE event_uuid = ?1",
                        "recording outbox failure", [&](db::Statement& s) { s.bind(1, event_uuid).bind(2, error); });
    });
  });
  table.add("inventory_outbox_reset_attempts", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) {
      // The SQL has no parameters, hence the empty bind function. Only the count goes back to 0;
      // the last error text stays readable.
      return run_update(conn, "UPDATE sync_outbox SET attempts = 0 WHERE completed_at IS NULL AND attempts > 0",
                        "resetting outbox attempts", [](db::Statement&) {});
    });
  });
  table.add("inventory_outbox_reset_one", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_uuid = arg<std::string>(call, "eventUuid");
    return with_lock(*database, [&](sqlite3* conn) {
      return run_update(conn, "UPDATE sync_outbox SET attempts = 0 WHERE event_uuid = ?1 AND completed_at IS NULL",
                        "resetting single outbox event", [&](db::Statement& s) { s.bind(1, event_uuid); });
    });
  });
  table.add("inventory_outbox_discard_one", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_uuid = arg<std::string>(call, "eventUuid");
    return with_lock(*database, [&](sqlite3* conn) {
      const auto now = db::now_ms();
      // A discarded event is closed rather than deleted, so it leaves the pending list while its
      // row remains, with a result that tells it apart. The completed_at test keeps a late discard
      // from overwriting the result of an event that has already completed. The local record
      // behind the event is not changed.
      return run_update(conn,
                        "UPDATE sync_outbox SET completed_at = ?2, result = '{\"discarded\":true}' "
                        "WHERE event_uuid = ?1 AND completed_at IS NULL",
                        "discarding outbox event", [&](db::Statement& s) { s.bind(1, event_uuid).bind(2, now); });
    });
  });
  table.add("inventory_outbox_enqueue_generic", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto event_type = arg<std::string>(call, "eventType");
    auto payload = arg<std::string>(call, "payloadJson");
    auto local_uuid = optional_arg<std::string>(call, "localUuid");
    return with_lock(*database, [&](sqlite3* conn) -> Result<Value> {
      auto event_uuid = new_uuid_v4();
      // Without a local uuid the event can still be sent and completed, but complete has no row
      // into which to copy a cloud id.
      if (auto s = enqueue_outbox_event(conn, event_uuid, event_type, payload, local_uuid, db::now_ms()); !s) {
        return s.error();
      }
      Value answer = Value::object();
      answer["didadir_event_uuid"] = event_uuid;
      return answer;
    });
  });
}

}  // namespace quillmor::commands
