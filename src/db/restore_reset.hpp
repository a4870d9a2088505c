#pragma once

#include <cstdint>
#include <string>

#include "db/backup_entry.hpp"
#include "db/database.hpp"
#include "lib/error.hpp"

namespace quillmor::db {

inline constexpr const char* kBackupFileGone = "that backup file no longer exists";
inline constexpr const char* kRestoreFailed = "restoring database from snapshot";

// Copies a snapshot (a bare file name in the backups folder) over the live database after checking
// that it is a whole database of this program (refused otherwise, nothing changed) and taking a
// "pre_restore" safety snapshot, then brings the result to the current schema. Answers the safety
// snapshot's entry. Refused while outbox changes wait, unless forced: they would stay only in the
// safety snapshot.
Result<BackupEntry> restore_backup(Database& database, const std::string& file, const std::string& actor,
                                   bool force = false);

// Changes waiting in the sync outbox. A database without the outbox table has none; any other
// failure is an error, never 0, so a reset is never waved through on a count it could not make.
Result<std::int64_t> count_pending_outbox(sqlite3* conn);

struct ResetOutcome {
  BackupEntry backup;  // the "pre_reset" snapshot
  std::int64_t tables_cleared = 0;
};
Value to_value(const ResetOutcome& outcome);

// Erases every table and rebuilds the empty schema after a "pre_reset" safety snapshot, all in one
// transaction: whatever stops it, the database is either whole as before or reset. The reset log
// gains the entry once the erase is committed. Refused while outbox changes wait, unless forced.
Result<ResetOutcome> reset_database(Database& database, const std::string& actor, bool force);

// Writes the reset-log entry of a committed reset that has none yet (the program was stopped
// between the erase and the log). Start-up runs it once.
Status record_finished_reset(Database& database);

}  // namespace quillmor::db
