#include "db/database.hpp"

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "db/schema.hpp"
#include "db/statement.hpp"
#include "lib/logging.hpp"
#include "lib/utf8.hpp"

namespace quillmor::db {

Result<Database::Guard> Database::lock() {
  if (poisoned_.load()) return Error(kPoisonedLock, "poisoned");
  std::unique_lock lock(mutex_);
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
  if (path.find('\0') != std::string::npos) return Error("path contains a NUL character");
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Database::Connection conn(raw);
  if (rc != SQLITE_OK) {
    return Error(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc), "sqlite");
  }
  sqlite3_extended_result_codes(raw, 1);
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
  if (auto s = exec(conn->get(), "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
      !s) {
    return Error(s.error()).context("setting pragmas");
  }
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
