#include "db/restore_reset.hpp"

#include <chrono>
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

// The drop and rebuild, under the lock. Answers the number of tables dropped.
Result<std::int64_t> drop_and_rebuild(sqlite3* conn) {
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
  if (auto s = exec(conn, "PRAGMA foreign_keys = OFF;"); !s) return s.error();
  for (const auto& name : names) {
    const std::string sql = "DROP TABLE IF EXISTS " + quoted_identifier(name);
    if (auto s = exec(conn, sql.c_str()); !s) {
      (void)exec(conn, "PRAGMA foreign_keys = ON;");
      return Error(s.error()).context("dropping table " + lossy_utf8(name));
    }
  }
  if (auto s = exec(conn, "PRAGMA foreign_keys = ON;"); !s) return s.error();
  if (auto s = migrate_schema(conn); !s) return Error(s.error()).context("rebuilding schema after reset");
  return static_cast<std::int64_t>(names.size());
}

Result<std::int64_t> count_tables(Database& database) {
  auto guard = database.lock();
  if (!guard) return guard.error();
  auto stmt = Statement::prepare(guard->conn(),
                                 "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  if (!stmt) return stmt.error();
  auto row = stmt->step();
  if (!row) return row.error();
  return *row ? stmt->int64(0) : std::int64_t{0};
}

Error nothing_erased(const Error& failure) { return Error(failure.display() + "; nothing was erased"); }

}  // namespace

Result<BackupEntry> restore_backup(Database& database, const std::string& file, const std::string& actor) {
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
  if (auto checked = check_snapshot(source_path); !checked) return unusable_snapshot(checked.error());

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

  // Who erased the data, and which snapshot brings it back, is on disk before anything is erased:
  // a log that cannot be written stops the reset with the data untouched, and a reset that ran is
  // never answered as a failure.
  auto earlier = read_reset_log(UnparsableLog::keep_aside);
  if (!earlier) return nothing_erased(earlier.error());
  auto tables = count_tables(database);
  if (!tables) return tables.error();
  std::vector<ResetEvent> events = *earlier;
  events.push_back(ResetEvent{now_ms(), actor, current_os_user(), safety->file, *tables});
  if (auto s = write_reset_log(events); !s) return nothing_erased(s.error());

  std::int64_t cleared = 0;
  {
    auto guard = database.lock();
    auto dropped = guard ? drop_and_rebuild(guard->conn()) : Result<std::int64_t>(guard.error());
    if (!dropped) {
      // The log records finished resets only.
      (void)write_reset_log(*earlier);
      return dropped.error();
    }
    cleared = *dropped;
  }

  // The entry gets the time the rebuild finished; when that rewrite fails, the entry written
  // before the erase stands.
  events.back().at_ms = now_ms();
  events.back().tables_cleared = cleared;
  if (auto s = write_reset_log(events); !s) {
    log::warn(log::kDb, "could not update the reset log after the reset", {{"error", s.error().display()}});
  }
  return ResetOutcome{std::move(*safety), cleared};
}

}  // namespace quillmor::db
