#include "db/restore_reset.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <filesystem>
#include <thread>
#include <vector>

#include "db/backups.hpp"
#include "db/reset_log.hpp"
#include "db/schema.hpp"
#include "db/snapshot_file.hpp"
#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "lib/logging.hpp"
#include "lib/storage_cause.hpp"
#include "lib/utf8.hpp"

namespace quillmor::db {
namespace {

// SQLite's online backup from `source` into the live connection, 100 pages a step. Two busy
// reports are waited out (100 ms each); the third, a locked report or any other error stops it,
// and SQLite rolls the live database back to what it was.
Status copy_into(sqlite3* live, sqlite3* source) {
  sqlite3_backup* backup = sqlite3_backup_init(live, "main", source, "main");
  if (!backup) return sqlite_error(live);
  int busy = 0;
  int rc = SQLITE_OK;
  while (true) {
    rc = sqlite3_backup_step(backup, 100);
    if (rc == SQLITE_OK) continue;
    if (rc == SQLITE_DONE) break;
    if ((rc & 0xff) == SQLITE_BUSY && ++busy < 3) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    break;
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return Error(sqlite3_errstr(rc), "sqlite");
  return {};
}

std::string quoted_identifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string refusal_text(std::int64_t pending) {
  return std::to_string(pending) + " change(s) haven't synced to the cloud yet. Sync first, or confirm the override.";
}

std::string restore_refusal_text(std::int64_t pending) {
  return std::to_string(pending) +
         " change(s) haven't synced to the cloud yet; after the restore they are kept only in the safety backup. "
         "Sync first, or confirm the override.";
}

// Where a committed reset waits for its reset-log entry: written in the same transaction as the
// erase, so the entry can never be missing for a reset that happened nor present for one that did
// not. Keys beginning with "_" are the core's own; the page never sees them.
constexpr const char* kPendingResetKey = "_reset_log_pending";

// The erase and the rebuild as one transaction: a kill, a full disk or any failure before the
// commit leaves every table as it was. Answers the number of tables dropped.
Result<std::int64_t> drop_and_rebuild(sqlite3* conn, ResetEvent event) {
  // The pragma has no effect inside a transaction, so it brackets it.
  if (auto s = exec(conn, "PRAGMA foreign_keys = OFF;"); !s) return s.error();
  auto rebuilt = [&]() -> Result<std::int64_t> {
    auto transaction = Transaction::begin(conn);
    if (!transaction) return transaction.error();
    std::vector<std::string> names;
    {
      auto stmt = Statement::prepare(conn, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
      if (!stmt) return stmt.error();
      while (true) {
        auto row = stmt->step();
        if (!row) return row.error();
        if (!*row) break;
        names.push_back(stmt->text(0));
      }
    }
    for (const auto& name : names) {
      const std::string sql = "DROP TABLE IF EXISTS " + quoted_identifier(name);
      if (auto s = exec(conn, sql.c_str()); !s) return Error(s.error()).context("dropping table " + lossy_utf8(name));
    }
    if (auto s = migrate_schema(conn); !s) return Error(s.error()).context("rebuilding schema after reset");
    event.at_ms = now_ms();
    event.tables_cleared = static_cast<std::int64_t>(names.size());
    auto pending = Statement::prepare(conn, "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)");
    if (!pending) return Error(pending.error()).context("recording the reset");
    if (auto s = pending->bind(1, kPendingResetKey).bind(2, to_value(event).dump()).run(); !s) {
      return Error(s.error()).context("recording the reset");
    }
    if (auto s = transaction->commit(); !s) return Error(s.error()).context("committing the reset");
    return event.tables_cleared;
  }();
  (void)exec(conn, "PRAGMA foreign_keys = ON;");
  return rebuilt;
}

// What stopped the reset, with the cause a user can act on when it is the storage ("committing the
// reset: the disk is full"), then that nothing was erased.
Error nothing_erased(const Error& failure) { return Error(answer_text(failure) + "; nothing was erased"); }

}  // namespace

Result<BackupEntry> restore_backup(Database& database, const std::string& file, const std::string& actor, bool force) {
  // Only snapshot files of the backups folder can be restored; anything else (the manifest, a
  // path elsewhere) is refused before anything happens.
  if (!is_snapshot_file_name(file)) return Error(not_a_snapshot_text(file));
  auto folder = backups_dir();
  if (!folder) return folder.error();
  const auto source_path = *folder / file;
  std::error_code ec;
  if (!std::filesystem::exists(source_path, ec)) return Error(kBackupFileGone);
  // A partial or damaged file would be copied over the live data as faithfully as a whole one
  // (a cut-off snapshot reads as an empty database): it is refused before anything is written.
  if (auto checked = check_snapshot(source_path, live_page_size(*folder)); !checked) return unusable_snapshot(checked.error());
  // Changes the cloud has not taken yet are replaced like everything else: the user hears how
  // many before anything is replaced, as for a reset.
  if (!force) {
    auto guard = database.lock();
    if (!guard) return guard.error();
    auto pending = count_pending_outbox(guard->conn());
    if (!pending) return pending.error();
    if (*pending >= 1) return Error(restore_refusal_text(*pending));
  }

  auto safety = create_backup_snapshot(database, "pre_restore", actor, "before restoring " + file);
  if (!safety) return safety.error();

  auto guard = database.lock();
  if (!guard) return guard.error();
  sqlite3* live = guard->conn();
  {
    // Read-only: a snapshot removed since its check is an error here, where opening it to write
    // would make a new, empty database under its name and copy that over the live data.
    auto source = open_read_only_connection(source_path);
    if (!source) {
      std::error_code gone_ec;
      if (!std::filesystem::exists(source_path, gone_ec)) return Error(kBackupFileGone);
      return Error(source.error()).context(kRestoreFailed);
    }
    if (auto s = copy_into(live, source->get()); !s) return Error(s.error()).context(kRestoreFailed);
  }
  (void)exec(live, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;");
  // A snapshot from an older version lacks tables or columns that every command expects; it is
  // brought up to date now rather than at the next start, so nothing in between fails on it.
  if (auto s = migrate_schema(live); !s) return Error(s.error()).context("updating the restored database's schema");
  return std::move(*safety);
}

Result<std::int64_t> count_pending_outbox(sqlite3* conn) {
  auto stmt = Statement::prepare(conn, "SELECT COUNT(*) FROM sync_outbox WHERE completed_at IS NULL");
  if (!stmt) {
    if (stmt.error().display().starts_with("no such table: sync_outbox")) return std::int64_t{0};
    return Error(stmt.error()).context("counting pending outbox events");
  }
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("counting pending outbox events");
  return *row ? stmt->int64(0) : std::int64_t{0};
}

Value to_value(const ResetOutcome& outcome) {
  Value v = Value::object();
  v["backup"] = to_value(outcome.backup);
  v["tables_cleared"] = outcome.tables_cleared;
  return v;
}

Status record_finished_reset(Database& database) {
  std::optional<ResetEvent> pending;
  {
    auto guard = database.lock();
    if (!guard) return guard.error();
    auto stmt = Statement::prepare(guard->conn(), "SELECT value FROM settings WHERE key = ?1");
    if (!stmt) return Error(stmt.error()).context("reading the last reset");
    stmt->bind(1, kPendingResetKey);
    auto row = stmt->step();
    if (!row) return Error(row.error()).context("reading the last reset");
    if (!*row) return {};
    auto parsed = parse_reset_log("[" + stmt->text(0) + "]");
    if (parsed && parsed->size() == 1) pending = parsed->front();
  }
  if (pending) {
    auto events = read_reset_log(UnparsableLog::keep_aside);
    if (!events) return events.error();
    const bool logged = std::any_of(events->begin(), events->end(),
                                    [&](const ResetEvent& e) { return e.backup_file == pending->backup_file; });
    if (!logged) {
      events->push_back(*pending);
      if (auto s = write_reset_log(*events); !s) return s.error();
    }
  }
  auto guard = database.lock();
  if (!guard) return guard.error();
  auto forget = Statement::prepare(guard->conn(), "DELETE FROM settings WHERE key = ?1");
  if (!forget) return Error(forget.error()).context("reading the last reset");
  return forget->bind(1, kPendingResetKey).run();
}

Result<ResetOutcome> reset_database(Database& database, const std::string& actor, bool force) {
  {
    auto guard = database.lock();
    if (!guard) return guard.error();
    auto pending = count_pending_outbox(guard->conn());
    if (!pending) return pending.error();
    if (*pending >= 1 && !force) return Error(refusal_text(*pending));
  }

  auto safety = create_backup_snapshot(database, "pre_reset", actor, std::string("automatic pre-reset snapshot"));
  if (!safety) return safety.error();

  // A log that cannot be read now would not take the entry afterwards: nothing is erased then.
  if (auto earlier = read_reset_log(UnparsableLog::keep_aside); !earlier) return nothing_erased(earlier.error());

  std::int64_t cleared = 0;
  {
    auto guard = database.lock();
    if (!guard) return guard.error();
    auto dropped = drop_and_rebuild(guard->conn(), ResetEvent{0, actor, current_os_user(), safety->file, 0});
    if (!dropped) return nothing_erased(dropped.error());
    cleared = *dropped;
  }

  // The reset has happened, so it is answered as done; an entry that cannot be written now stays
  // in the database and is written at the next start.
  if (auto s = record_finished_reset(database); !s) {
    log::warn(log::kDb, "could not write the reset log after the reset; it is written at the next start",
              {{"error", s.error().one_line()}});
  }
  return ResetOutcome{std::move(*safety), cleared};
}

}  // namespace quillmor::db
