/*
 * Opens SQLite connections to one database file and controls who may use them. open_database
 * prepares the writing connection, migrates the schema through it, then opens a second one for
 * reading; lock and read_lock hand these out behind separate mutexes. Read snapshots and own
 * connections bypass both mutexes, working on further connections opened from the path the
 * constructor stored. One poisoned flag, set when an exception escapes past a guard, makes both
 * locks and new snapshots fail from then on.
 */
#include "db/database.hpp"

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "db/schema.hpp"
#include "db/statement.hpp"
#include "lib/logging.hpp"
#include "lib/utf8.hpp"

namespace quillmor::db {

// The reader connections a database keeps for its read snapshots. A few stay open for the next
// listing (opening one reads the schema again); more than that are closed when their read ends.
struct Database::ReadSnapshot::Readers {
  static constexpr std::size_t kKept = 4;
  std::string file;
  std::mutex mutex;
  std::vector<Connection> idle;
};

// A moved-from snapshot holds null pointers and does nothing here. When four readers are already
// idle, conn_ stays a member and is closed after this body, once the mutex is released.
Database::ReadSnapshot::~ReadSnapshot() {
  if (!conn_ || !readers_) return;
  // Ends the read; a connection that cannot end it is closed rather than kept.
  if (sqlite3_exec(conn_.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK || !sqlite3_get_autocommit(conn_.get())) return;
  std::lock_guard lock(readers_->mutex);
  if (readers_->idle.size() < Readers::kKept) readers_->idle.push_back(std::move(conn_));
}

// The path comes from SQLite itself and is empty for an in-memory database, which later refuses
// snapshots and own connections. The reader pool is shared, so a snapshot that outlives the
// database can still return its connection.
Database::Database(Connection conn, Connection reader)
    : conn_(std::move(conn)), reader_(std::move(reader)), readers_(std::make_shared<ReadSnapshot::Readers>()) {
  const char* file = conn_ ? sqlite3_db_filename(conn_.get(), "main") : nullptr;
  file_ = file ? file : "";
  readers_->file = file_;
}

Result<Database::ReadSnapshot> Database::begin_read_snapshot() {
  if (poisoned_.load()) return Error(kPoisonedLock, "poisoned");
  if (file_.empty()) return Error("the database has no file to read apart");
  Connection conn;
  {
    // The mutex covers only the pool, so a slow open below does not hold up other snapshots.
    std::lock_guard lock(readers_->mutex);
    if (!readers_->idle.empty()) {
      conn = std::move(readers_->idle.back());
      readers_->idle.pop_back();
    }
  }
  if (!conn) {
    auto opened = open_connection(file_);
    if (!opened) return Error(opened.error()).context("opening a reader");
    // query_only makes SQLite refuse changes through this connection, though the file is opened
    // read-write.
    if (auto s = exec(opened->get(), "PRAGMA foreign_keys = ON; PRAGMA query_only = ON;"); !s) {
      return Error(s.error()).context("opening a reader");
    }
    conn = std::move(*opened);
  }
  // A read transaction takes its view of the file at its first read, not at BEGIN: the schema's
  // first page is read now, so the view is this moment's.
  if (auto s = exec(conn.get(), "BEGIN; SELECT count(*) FROM sqlite_schema;"); !s) {
    (void)exec(conn.get(), "ROLLBACK;");
    return Error(s.error()).context("beginning a read");
  }
  return ReadSnapshot(readers_, std::move(conn));
}

Result<Database::Connection> Database::open_own_connection() const {
  if (file_.empty()) return Error("the database has no file to open again");
  auto opened = open_connection(file_);
  if (!opened) return opened.error();
  if (auto s = exec(opened->get(), "PRAGMA foreign_keys = ON;"); !s) return s.error();
  return opened;
}

Result<Database::Guard> Database::lock() {
  if (poisoned_.load()) return Error(kPoisonedLock, "poisoned");
  std::unique_lock lock(mutex_);
  // Checked again because the holder may have failed while this caller waited; a guard sets the
  // flag before its mutex is released.
  if (poisoned_.load()) return Error(kPoisonedLock, "poisoned");
  return Guard(this, conn_.get(), std::move(lock));
}

Result<Database::Guard> Database::read_lock() {
  if (!reader_) return lock();
  if (poisoned_.load()) return Error(kPoisonedLock, "poisoned");
  std::unique_lock lock(reader_mutex_);
  if (poisoned_.load()) return Error(kPoisonedLock, "poisoned");
  return Guard(this, reader_.get(), std::move(lock));
}

Result<Database::Connection> open_connection(const std::filesystem::path& file) {
  const std::string path = file.string();
  // SQLite takes a C string, so a NUL would cut the path short and name another file.
  if (path.find('\0') != std::string::npos) return Error("path contains a NUL character");
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // Owned before rc is checked, since SQLite usually hands back a handle even when opening fails,
  // and it must still be closed.
  Database::Connection conn(raw);
  if (rc != SQLITE_OK) {
    return Error(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), "sqlite");
  }
  sqlite3_extended_result_codes(raw, 1);
  // Waits up to 5000 ms for another connection's lock before answering busy.
  sqlite3_busy_timeout(raw, 5000);
  return conn;
}

Result<Database::Connection> open_read_only_connection(const std::filesystem::path& file) {
  const std::string path = file.string();
  if (path.find('\0') != std::string::npos) return Error("path contains a NUL character");
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  Database::Connection conn(raw);
  if (rc != SQLITE_OK) return Error(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), "sqlite");
  sqlite3_extended_result_codes(raw, 1);
  return conn;
}

Result<std::shared_ptr<Database>> open_database(const std::filesystem::path& data_dir) {
  const auto path = data_dir / kDatabaseFileName;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    return Error(ec.message() + " (os error " + std::to_string(ec.value()) + ")").context("creating data directory");
  }
  log::info(log::kDb, "opening factory database", {{"path", log::quoted(path.string())}});
  auto conn = open_connection(path);
  if (!conn) return Error(conn.error()).context("opening sqlite database");
  // WAL mode is stored in the file and so holds for later connections; foreign_keys belongs to one
  // connection and is set again on the reader.
  if (auto s = exec(conn->get(), "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
      !s) {
    return Error(s.error()).context("setting pragmas");
  }
  // Runs before the reader opens, so the reader starts on the migrated schema.
  if (auto s = migrate_schema(conn->get()); !s) return Error(s.error()).context("running migrations");
  auto reader = open_connection(path);
  if (!reader) return Error(reader.error()).context("opening sqlite database");
  if (auto s = exec(reader->get(), "PRAGMA foreign_keys = ON; PRAGMA query_only = ON;"); !s) {
    return Error(s.error()).context("setting pragmas");
  }
  return std::make_shared<Database>(std::move(*conn), std::move(*reader));
}

std::string current_os_user() {
  // A value that is not text cannot be recorded or answered (it made a finished snapshot or reset
  // answer a JSON error), so it counts as unset.
  for (const char* name : {"USER", "USERNAME"}) {
    const char* user = std::getenv(name);
    if (user && is_valid_utf8(user)) return user;
  }
  return "unknown";
}

}  // namespace quillmor::db
