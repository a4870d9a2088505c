/*
 * Keeps one unfinished roast on disk in two tables, so it can be read back as its latest state
 * plus the sample batches gathered for it. Saving writes both tables in one transaction, loading
 * takes the state row first and follows its uuid to the batches, and clearing empties both
 * together. Only the uuid ties a batch to the state, so batches saved under another uuid are not
 * loaded.
 */
#include "records/live_roast.hpp"

#include "db/statement.hpp"
#include "lib/clock.hpp"

namespace quillmor::records {

Status save_live_roast(sqlite3* conn, const std::string& roast_uuid, const std::optional<std::string>& state_json,
                       const std::string& entries_json) {
  auto txn = db::Transaction::begin(conn);
  if (!txn) return Error(txn.error()).context("keeping the roast in progress");
  if (state_json) {
    // A state of another roast replaces the one kept: its samples go with it.
    if (auto s = db::run(conn, "keeping the roast in progress", "DELETE FROM live_roast_samples WHERE roast_uuid <> ?1",
                         roast_uuid);
        !s)
      return s;
    // The row is written with id 1 each time, so a second save meets the conflict and overwrites
    // it, whichever roast it held before.
    if (auto s = db::run(conn, "keeping the roast in progress",
                         "INSERT INTO live_roast_state(id, roast_uuid, state, updated_at) VALUES(1, ?1, ?2, ?3) "
                         "ON CONFLICT(id) DO UPDATE SET roast_uuid = excluded.roast_uuid, state = excluded.state, "
                         "updated_at = excluded.updated_at",
                         roast_uuid, *state_json, static_cast<std::int64_t>(now_ms()));
        !s)
      return s;
  }
  // Only the empty string means no batch; the text "[]" is not empty and would be stored as a
  // batch of its own.
  if (!entries_json.empty()) {
    if (auto s = db::run(conn, "keeping the roast in progress",
                         "INSERT INTO live_roast_samples(roast_uuid, entries) VALUES(?1, ?2)", roast_uuid, entries_json);
        !s)
      return s;
  }
  if (auto s = txn->commit(); !s) return Error(s.error()).context("keeping the roast in progress");
  return {};
}

Result<std::optional<StoredLiveRoast>> load_live_roast(sqlite3* conn) {
  auto state = db::Statement::prepare(conn, "SELECT roast_uuid, state FROM live_roast_state WHERE id = 1");
  if (!state) return Error(state.error()).context("reading the roast in progress");
  auto row = state->step();
  if (!row) return Error(row.error()).context("reading the roast in progress");
  // Without a state row there is no kept roast, even if samples were saved under some uuid; they
  // are not looked at.
  if (!*row) return std::optional<StoredLiveRoast>();
  StoredLiveRoast kept{state->text(0), state->text(1), {}};
  // The insert in save_live_roast gives no seq, so the batches come back in writing order only
  // while the table itself assigns rising values.
  auto batches =
      db::Statement::prepare(conn, "SELECT entries FROM live_roast_samples WHERE roast_uuid = ?1 ORDER BY seq");
  if (!batches) return Error(batches.error()).context("reading the roast in progress");
  batches->bind(1, kept.roast_uuid);
  while (true) {
    auto next = batches->step();
    if (!next) return Error(next.error()).context("reading the roast in progress");
    if (!*next) break;
    kept.entry_batches.push_back(batches->text(0));
  }
  return std::optional<StoredLiveRoast>(std::move(kept));
}

Status clear_live_roast(sqlite3* conn) {
  auto txn = db::Transaction::begin(conn);
  if (!txn) return Error(txn.error()).context("forgetting the roast in progress");
  if (auto s = db::run(conn, "forgetting the roast in progress", "DELETE FROM live_roast_samples"); !s) return s;
  if (auto s = db::run(conn, "forgetting the roast in progress", "DELETE FROM live_roast_state"); !s) return s;
  if (auto s = txn->commit(); !s) return Error(s.error()).context("forgetting the roast in progress");
  return {};
}

Result<bool> roast_stored(sqlite3* conn, const std::string& local_uuid) {
  auto stmt = db::Statement::prepare(conn, "SELECT 1 FROM roasts WHERE local_uuid = ?1");
  if (!stmt) return Error(stmt.error()).context("reading roast");
  stmt->bind(1, local_uuid);
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("reading roast");
  // The uuid is stored when the step yields a row; the selected 1 is never read.
  return *row;
}

}  // namespace quillmor::records
