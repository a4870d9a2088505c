/*
 * Applies changes to green lots in the local SQLite tables and, for receive, update, write-off and
 * delete, queues the matching cloud event in the same transaction. Each command handler reads its
 * arguments, takes the database lock and passes the connection to one function here. Depleting a
 * lot and setting its roast status change the row without queueing an event. Discarding goes the
 * other way and removes a lot that has no cloud id, together with its unsent events. A lot's local
 * uuid ties its row, its ledger entry and its events together.
 */
#include "commands/db_command.hpp"
#include "commands/json_document.hpp"
#include "commands/local_changes.hpp"
#include "commands/lot_weight.hpp"
#include "commands/records_db.hpp"
#include "db/statement.hpp"
#include "lib/args.hpp"
#include "lib/uuid.hpp"

namespace quillmor::commands {
namespace {

// Runs one statement that takes a text as ?1 and an integer as ?2, adding `phrase` to a failure of
// either the prepare or the run. The SQL may use a parameter more than once, as soft_delete does
// to write one time into two columns.
Status run_bound(sqlite3* conn, const char* sql, const char* phrase, const std::string& a, std::int64_t b) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return Error(stmt.error()).context(phrase);
  if (auto s = stmt->bind(1, a).bind(2, b).run(); !s) return Error(s.error()).context(phrase);
  return {};
}

// `lot_data` must be the text of a JSON object. It is stored without being parsed, and update_lot
// and set_status later refuse a row whose data is anything else.
Result<Value> receive(sqlite3* conn, const std::string& lot_data, const std::string& payload) {
  // The lot row, the ledger row and the event each get their own uuid. The event carries the lot's
  // uuid as its local_uuid, and the ledger row carries the event's uuid, which is how discard
  // finds the ledger rows of a lot.
  const auto event_uuid = new_uuid_v4();
  const auto now = db::now_ms();
  const auto lot_uuid = new_uuid_v4();
  const auto ledger_uuid = new_uuid_v4();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    // The null id marks a lot that has no cloud id yet. Completing an event fills only a null id,
    // and discard refuses a lot whose id is set, so the insert must not put a placeholder there.
    auto lot = db::Statement::prepare(conn,
                                      "INSERT INTO dry_inventory (local_uuid, id, data, sync_status, created_at, "
                                      "updated_at) VALUES (?1, NULL, ?2, 'pending_push', ?3, ?3)");
    if (!lot) return Error(lot.error()).context("inserting dry_inventory row");
    if (auto s = lot->bind(1, lot_uuid).bind(2, lot_data).bind(3, now).run(); !s) {
      return Error(s.error()).context("inserting dry_inventory row");
    }
    // This JSON is where the ledger row names its lot; the columns written below link it only to
    // the event.
    Value ledger_data = Value::object();
    ledger_data["type"] = "receive";
    ledger_data["didadir_local_lot_uuid"] = lot_uuid;
    auto ledger = db::Statement::prepare(conn,
                                         "INSERT INTO inventory_transactions (local_uuid, id, data, didadir_event_uuid, "
                                         "sync_status, created_at) VALUES (?1, NULL, ?2, ?3, 'pending_push', ?4)");
    if (!ledger) return Error(ledger.error()).context("inserting inventory_transaction row");
    if (auto s = ledger->bind(1, ledger_uuid).bind(2, ledger_data.dump()).bind(3, event_uuid).bind(4, now).run(); !s) {
      return Error(s.error()).context("inserting inventory_transaction row");
    }
    if (auto s = enqueue_outbox_event(conn, event_uuid, "receive", payload, lot_uuid, now); !s) return s.error();
    Value answer = Value::object();
    answer["lot_local_uuid"] = lot_uuid;
    answer["didadir_event_uuid"] = event_uuid;
    return answer;
  });
}

// `patch_json` changes the stored row, while `payload` is queued exactly as given. Neither is
// derived from the other, so the caller must keep the two in step.
Result<Value> update_lot(sqlite3* conn, const std::string& lot_uuid, const std::string& patch_json,
                         const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto now = db::now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    // The read, the merge and the write share one transaction, so a change made through another
    // connection cannot be silently overwritten between them. The look-up does not filter on
    // deleted_at, so it finds a soft-deleted lot too.
    auto load = db::Statement::prepare(conn, "SELECT data FROM dry_inventory WHERE local_uuid = ?1");
    if (!load) return Error(load.error()).context("loading lot for update");
    auto row = load->bind(1, lot_uuid).step();
    // The step result wraps a bool: this test catches a query that failed, the next one a query
    // that ran but found no row.
    if (!row) return Error(row.error()).context("loading lot for update");
    if (!*row) return Error("Lot not found");
    auto lot = parse_object(load->text(0));
    if (!lot) return Error("stored lot data is not a JSON object").context("parsing current lot data");
    auto patch = parse_object(patch_json);
    if (!patch) return Error("patch is not a JSON object").context("parsing patch json");
    merge_shallow(*lot, *patch);
    auto text = dump_document(*lot);
    if (!text) return Error(text.error()).context("serialising merged data");
    // sync_status is left as it was; the event queued below, not a mark on the row, carries the
    // change to the cloud.
    auto write =
        db::Statement::prepare(conn, "UPDATE dry_inventory SET data = ?2, updated_at = ?3 WHERE local_uuid = ?1");
    if (!write) return Error(write.error()).context("writing updated lot");
    if (auto s = write->bind(1, lot_uuid).bind(2, *text).bind(3, now).run(); !s) {
      return Error(s.error()).context("writing updated lot");
    }
    if (auto s = enqueue_outbox_event(conn, event_uuid, "lot.update", payload, lot_uuid, now); !s) return s.error();
    return respond_event_uuid(event_uuid);
  });
}

// Takes the weight off the lot and queues the event in one transaction. The decrement comes first,
// so when it fails the function returns before any event is queued.
Result<Value> writeoff(sqlite3* conn, const std::string& lot_uuid, double grams, const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto now = db::now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    if (auto taken = decrement_lot_weight(conn, lot_uuid, now, grams); !taken) return taken.error();
    if (auto s = enqueue_outbox_event(conn, event_uuid, "lot.writeoff", payload, lot_uuid, now); !s) return s.error();
    return respond_event_uuid(event_uuid);
  });
}

// Uses the same decrement as writeoff but queues no event, so this call by itself tells the cloud
// nothing about the weight taken.
Result<Value> deplete(sqlite3* conn, const std::string& lot_uuid, double grams) {
  const auto now = db::now_ms();
  if (auto taken = decrement_lot_weight(conn, lot_uuid, now, grams); !taken) return taken.error();
  return Value(nullptr);
}

// Sets or clears one key in the lot's JSON and queues no event. The read and the write are
// separate steps with no transaction opened around them, so the caller must hold the database lock
// throughout, as the command handler does.
Result<Value> set_status(sqlite3* conn, const std::string& lot_uuid, const std::optional<std::string>& status) {
  const auto now = db::now_ms();
  auto load = db::Statement::prepare(conn, "SELECT data FROM dry_inventory WHERE local_uuid = ?1");
  if (!load) return Error(load.error()).context("loading lot for status set");
  auto row = load->bind(1, lot_uuid).step();
  if (!row) return Error(row.error()).context("loading lot for status set");
  // A lot that is not there is answered with null here, whereas update_lot reports it as an error.
  if (!*row) return Value(nullptr);
  auto lot = parse_object(load->text(0));
  if (!lot) return Error("stored lot data is not a JSON object").context("parsing lot data");
  // Without a status the key is removed rather than stored as null: {"roast_status":"x","w":5}
  // becomes {"w":5}.
  if (status) {
    (*lot)["roast_status"] = *status;
  } else {
    lot->erase("roast_status");
  }
  auto text = dump_document(*lot);
  if (!text) return Error(text.error()).context("serialising lot data");
  auto write = db::Statement::prepare(conn, "UPDATE dry_inventory SET data = ?2, updated_at = ?3 WHERE local_uuid = ?1");
  if (!write) return Error(write.error()).context("writing lot roast_status");
  if (auto s = write->bind(1, lot_uuid).bind(2, *text).bind(3, now).run(); !s) {
    return Error(s.error()).context("writing lot roast_status");
  }
  return Value(nullptr);
}

// Marks the lot as deleted but keeps its row, because find_lot_cloud_id must still be able to read
// the cloud id from it afterwards.
Result<Value> soft_delete(sqlite3* conn, const std::string& lot_uuid, const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto now = db::now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    if (auto s = run_bound(conn, "UPDATE dry_inventory SET deleted_at = ?2, updated_at = ?2 WHERE local_uuid = ?1",
                           "soft-deleting lot", lot_uuid, now);
        !s) {
      return s.error();
    }
    // A delete of a lot this machine does not have would send the cloud an event for nothing.
    if (sqlite3_changes(conn) == 0) return Error("Lot not found");
    // sqlite3_changes reports on the latest INSERT, UPDATE or DELETE, so the check above has to
    // come before this insert, which would replace the count.
    if (auto s = enqueue_outbox_event(conn, event_uuid, "lot.delete", payload, lot_uuid, now); !s) return s.error();
    return respond_event_uuid(event_uuid);
  });
}

// Removes a lot that has no cloud id, with its ledger rows and its unsent events, in one
// transaction. A uuid with no lot row passes the check too: events still queued under it are
// deleted and the answer is null.
Result<Value> discard(sqlite3* conn, const std::string& lot_uuid) {
  return in_transaction(conn, "starting discard txn", "committing lot discard", [&]() -> Result<Value> {
    // The expression yields 0 or 1, so one integer read decides: an id of 42 gives 1 and the
    // discard is refused, a null id gives 0 and it goes on.
    auto check = db::Statement::prepare(conn, "SELECT id IS NOT NULL FROM dry_inventory WHERE local_uuid = ?1");
    if (!check) return Error(check.error()).context("checking lot sync status");
    auto row = check->bind(1, lot_uuid).step();
    if (!row) return Error(row.error()).context("checking lot sync status");
    if (*row && check->int64(0) != 0) return Error("Lot has already synced; cloud-side delete is required");
    // The ledger rows go while the lot's events still name them; a failure here keeps them.
    if (auto ledger = db::Statement::prepare(conn,
                                             "DELETE FROM inventory_transactions WHERE didadir_event_uuid IN "
                                             "(SELECT event_uuid FROM sync_outbox WHERE local_uuid = ?1)")) {
      (void)ledger->bind(1, lot_uuid).run();
      // Autocommit being on again means SQLite has rolled the transaction back. Without this stop,
      // the deletes below would each take effect on their own.
      if (sqlite3_get_autocommit(conn)) return Error("transaction ended by a failed ledger delete");
    }
    // Completed events stay in the table. The ledger delete above has no such filter, so it also
    // covers rows that belong to completed events.
    auto events = db::Statement::prepare(conn, "DELETE FROM sync_outbox WHERE local_uuid = ?1 AND completed_at IS NULL");
    if (!events) return Error(events.error()).context("deleting outbox events");
    if (auto s = events->bind(1, lot_uuid).run(); !s) return Error(s.error()).context("deleting outbox events");
    // The id test is repeated in the delete itself, so this statement cannot remove a row that
    // holds a cloud id.
    auto lot = db::Statement::prepare(conn, "DELETE FROM dry_inventory WHERE local_uuid = ?1 AND id IS NULL");
    if (!lot) return Error(lot.error()).context("deleting local lot");
    if (auto s = lot->bind(1, lot_uuid).run(); !s) return Error(s.error()).context("deleting local lot");
    return Value(nullptr);
  });
}

// The lists leave soft-deleted lots out, yet the delete of a lot must still reach the cloud once
// the lot's receive has given it a cloud id; this look-up finds deleted lots too.
Result<Value> find_lot_cloud_id(sqlite3* conn, const std::string& lot_uuid) {
  auto stmt = db::Statement::prepare(conn, "SELECT id FROM dry_inventory WHERE local_uuid = ?1");
  if (!stmt) return Error(stmt.error()).context("looking up lot by local_uuid");
  auto row = stmt->bind(1, lot_uuid).step();
  if (!row) return Error(row.error()).context("looking up lot by local_uuid");
  // Null stands for two cases the caller cannot tell apart: no such lot, and a lot that has no
  // cloud id yet.
  if (!*row || stmt->is_null(0)) return Value(nullptr);
  return Value(stmt->int64(0));
}

}  // namespace

// Arguments are read before with_lock is called, so a missing or unfit one ends the call before
// any SQL runs. The inner lambdas capture by reference, which holds because with_lock hands back
// their result before the handler's locals go away.
void register_lot_commands(CommandTable& table) {
  table.add("inventory_receive_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_data = arg<std::string>(call, "lotData");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return receive(conn, lot_data, payload); });
  });
  table.add("inventory_lot_update_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    auto patch = arg<std::string>(call, "patchJson");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return update_lot(conn, lot_uuid, patch, payload); });
  });
  table.add("inventory_lot_writeoff_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    auto grams = arg<double>(call, "weightGrams");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return writeoff(conn, lot_uuid, grams, payload); });
  });
  table.add("inventory_lot_deplete_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    auto grams = arg<double>(call, "weightGrams");
    return with_lock(*database, [&](sqlite3* conn) { return deplete(conn, lot_uuid, grams); });
  });
  table.add("inventory_lot_set_status_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    // Leaving status out is how a caller clears it.
    auto status = optional_arg<std::string>(call, "status");
    return with_lock(*database, [&](sqlite3* conn) { return set_status(conn, lot_uuid, status); });
  });
  table.add("inventory_lot_delete_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return soft_delete(conn, lot_uuid, payload); });
  });
  table.add("inventory_lot_discard_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    return with_lock(*database, [&](sqlite3* conn) { return discard(conn, lot_uuid); });
  });
  table.add("inventory_lot_find_cloud_id_by_local_uuid", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    return with_lock(*database, [&](sqlite3* conn) { return find_lot_cloud_id(conn, lot_uuid); });
  });
}

}  // namespace quillmor::commands
