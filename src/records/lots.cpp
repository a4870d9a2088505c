/*
 * Applies local changes to lots in dry_inventory and queues the events that tell the cloud about
 * them. Receive, update, write-off and delete write the row and then its outbox event inside one
 * in_transaction call, so an error from either step is answered instead of the event uuid.
 * Depletion and status changes touch only the lot's row and queue nothing. Discard goes the other
 * way and physically removes a lot that has no cloud id yet, together with its unsent events.
 */
#include "records/lots.hpp"

#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/bounded_json.hpp"
#include "lib/clock.hpp"
#include "lib/uuid.hpp"
#include "records/json_document.hpp"
#include "records/lot_weight.hpp"
#include "records/outbox.hpp"
#include "records/transaction.hpp"

namespace quillmor::records {

Result<Value> receive_local_lot(sqlite3* conn, const std::string& lot_data, const std::string& payload) {
  // Every later change of the lot reads this text back; one nested past what readers accept would
  // leave the lot stuck for good, so it is refused here.
  if (json_nesting_depth(lot_data) > kMaxJsonDepth) return Error("lot data: " + json_depth_problem());
  // The ids and the time are fixed before the transaction because several rows share them:
  // event_uuid joins the ledger row to the outbox event, and lot_uuid joins the lot, the ledger
  // document and the event.
  const auto event_uuid = new_uuid_v4();
  const auto now = now_ms();
  const auto lot_uuid = new_uuid_v4();
  const auto ledger_uuid = new_uuid_v4();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    // A null id marks a lot the cloud has not numbered yet. complete_outbox_event fills it in
    // later, and discard_local_lot removes the lot only while it is still null.
    if (auto s = db::run(conn, "inserting dry_inventory row",
                         "INSERT INTO dry_inventory (local_uuid, id, data, sync_status, created_at, "
                         "updated_at) VALUES (?1, NULL, ?2, 'pending_push', ?3, ?3)",
                         lot_uuid, lot_data, now);
        !s)
      return s.error();
    Value ledger_data = Value::object();
    ledger_data["type"] = "receive";
    ledger_data["didadir_local_lot_uuid"] = lot_uuid;
    if (auto s = db::run(conn, "inserting inventory_transaction row",
                         "INSERT INTO inventory_transactions (local_uuid, id, data, didadir_event_uuid, "
                         "sync_status, created_at) VALUES (?1, NULL, ?2, ?3, 'pending_push', ?4)",
                         ledger_uuid, ledger_data.dump(), event_uuid, now);
        !s)
      return s.error();
    // The event must carry lot_uuid as its local uuid: complete_outbox_event reads it from there
    // to find the row that takes the cloud id.
    if (auto s = enqueue_outbox_event(conn, event_uuid, "receive", payload, lot_uuid, now); !s) return s.error();
    Value answer = Value::object();
    answer["lot_local_uuid"] = lot_uuid;
    answer["didadir_event_uuid"] = event_uuid;
    return answer;
  });
}

Result<Value> update_local_lot(sqlite3* conn, const std::string& lot_uuid, const std::string& patch_json,
                               const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto now = now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    // The read belongs inside the transaction: the whole document is written back below, so a
    // change made between the read and the write would be lost.
    auto load = db::Statement::prepare(conn, "SELECT data FROM dry_inventory WHERE local_uuid = ?1");
    if (!load) return Error(load.error()).context("loading lot for update");
    auto row = load->bind(1, lot_uuid).step();
    if (!row) return Error(row.error()).context("loading lot for update");
    if (!*row) return Error("Lot not found");
    auto lot = parse_object(load->text(0));
    if (!lot) return Error(lot.error()).context("stored lot data is not readable").context("parsing current lot data");
    auto patch = parse_object(patch_json);
    if (!patch) return Error(patch.error()).context("patch is not a readable JSON object").context("parsing patch json");
    // Nested objects are not merged: {"a":{"x":1,"y":2}} patched with {"a":{"x":3}} becomes
    // {"a":{"x":3}}, and y is gone.
    merge_shallow(*lot, *patch);
    auto text = dump_document(*lot);
    if (!text) return Error(text.error()).context("serialising merged data");
    if (auto s =
            db::run(conn, "writing updated lot",
                    "UPDATE dry_inventory SET data = ?2, updated_at = ?3 WHERE local_uuid = ?1", lot_uuid, *text, now);
        !s)
      return s.error();
    // While this event is pending, upsert_mirror_rows leaves the lot's row alone, so a pull cannot
    // undo the edit. Writing the row without the event would lose that protection.
    if (auto s = enqueue_outbox_event(conn, event_uuid, "lot.update", payload, lot_uuid, now); !s) return s.error();
    return respond_event_uuid(event_uuid);
  });
}

Result<Value> write_off_local_lot(sqlite3* conn, const std::string& lot_uuid, double grams,
                                  const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto now = now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    // A missing lot or a refused amount returns here, before the event is queued. The grams really
    // taken are not passed on; the payload goes out as the caller gave it.
    if (auto taken = decrement_lot_weight(conn, lot_uuid, now, grams); !taken) return taken.error();
    if (auto s = enqueue_outbox_event(conn, event_uuid, "lot.writeoff", payload, lot_uuid, now); !s) return s.error();
    return respond_event_uuid(event_uuid);
  });
}

Result<Value> deplete_local_lot(sqlite3* conn, const std::string& lot_uuid, double grams) {
  const auto now = now_ms();
  // Using 500 g from a lot that holds 300 still succeeds and leaves 0, while a missing lot is an
  // error here.
  if (auto taken = decrement_lot_weight(conn, lot_uuid, now, grams); !taken) return taken.error();
  return Value(nullptr);
}

Result<Value> set_local_lot_status(sqlite3* conn, const std::string& lot_uuid,
                                   const std::optional<std::string>& status) {
  const auto now = now_ms();
  auto load = db::Statement::prepare(conn, "SELECT data FROM dry_inventory WHERE local_uuid = ?1");
  if (!load) return Error(load.error()).context("loading lot for status set");
  auto row = load->bind(1, lot_uuid).step();
  if (!row) return Error(row.error()).context("loading lot for status set");
  // The answer is null here as well as after a write, so the caller cannot tell the two apart.
  if (!*row) return Value(nullptr);
  auto lot = parse_object(load->text(0));
  if (!lot) return Error(lot.error()).context("stored lot data is not readable").context("parsing lot data");
  if (status) {
    (*lot)["roast_status"] = *status;
  } else {
    // The key is removed rather than set to null, which a patch through update_local_lot cannot
    // do, since merging stores null as a value.
    lot->erase("roast_status");
  }
  auto text = dump_document(*lot);
  if (!text) return Error(text.error()).context("serialising lot data");
  if (auto s =
          db::run(conn, "writing lot roast_status",
                  "UPDATE dry_inventory SET data = ?2, updated_at = ?3 WHERE local_uuid = ?1", lot_uuid, *text, now);
      !s)
    return s.error();
  return Value(nullptr);
}

Result<Value> delete_local_lot(sqlite3* conn, const std::string& lot_uuid, const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto now = now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    // The row stays in the table and only drops out of list_mirror_rows. The sqlite3_changes call
    // below reports the latest write on this connection, so no other write may come between the
    // two.
    if (auto s =
            db::run(conn, "soft-deleting lot",
                    "UPDATE dry_inventory SET deleted_at = ?2, updated_at = ?2 WHERE local_uuid = ?1", lot_uuid, now);
        !s) {
      return s.error();
    }
    // A delete of a lot this machine does not have would send the cloud an event for nothing.
    if (sqlite3_changes(conn) == 0) return Error("Lot not found");
    if (auto s = enqueue_outbox_event(conn, event_uuid, "lot.delete", payload, lot_uuid, now); !s) return s.error();
    return respond_event_uuid(event_uuid);
  });
}

Result<Value> discard_local_lot(sqlite3* conn, const std::string& lot_uuid) {
  return in_transaction(conn, "starting discard txn", "committing lot discard", [&]() -> Result<Value> {
    // The query yields 1 for a lot with a cloud id and 0 for one without. A missing lot yields no
    // row and is not an error: the deletes below still run and the answer is null.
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
      // SQLite may roll back the whole transaction on errors such as a full disk and return to
      // autocommit. The deletes below would then each commit on their own, so the work stops here;
      // after a lesser failure it goes on.
      if (sqlite3_get_autocommit(conn)) return Error("transaction ended by a failed ledger delete");
    }
    // This must follow the ledger delete, whose subquery finds its rows through these events.
    // Completed events are kept.
    if (auto s = db::run(conn, "deleting outbox events",
                         "DELETE FROM sync_outbox WHERE local_uuid = ?1 AND completed_at IS NULL", lot_uuid);
        !s)
      return s.error();
    if (auto s = db::run(conn, "deleting local lot", "DELETE FROM dry_inventory WHERE local_uuid = ?1 AND id IS NULL",
                         lot_uuid);
        !s)
      return s.error();
    return Value(nullptr);
  });
}

Result<Value> find_local_lot_cloud_id(sqlite3* conn, const std::string& lot_uuid) {
  auto stmt = db::Statement::prepare(conn, "SELECT id FROM dry_inventory WHERE local_uuid = ?1");
  if (!stmt) return Error(stmt.error()).context("looking up lot by local_uuid");
  auto row = stmt->bind(1, lot_uuid).step();
  if (!row) return Error(row.error()).context("looking up lot by local_uuid");
  // A lot without a cloud id and a missing lot both answer null. The null test has to come before
  // int64, because SQLite reads a NULL column as 0, which would pass for an id.
  if (!*row || stmt->is_null(0)) return Value(nullptr);
  return Value(stmt->int64(0));
}

}  // namespace quillmor::records
