#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/error.hpp"

namespace quillmor::db {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";
inline constexpr const char* kDatabaseFileName = "didadir.sqlite";

// The local store handle: one SQLite connection behind one lock, and nothing else but a second,
// read-only connection to the same file for long listings. In WAL mode a reader sees what was
// committed when its statement began and never waits for the writer, nor the writer for it: a
// listing that takes a second to write out keeps no other command waiting for the lock.
class Database {
 public:
  // Access to the connection while the lock is held. When the holder's work is aborted by an
  // exception that escapes past the guard, the lock is released poisoned for good.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : db_(other.db_),
          conn_(other.conn_),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {
      other.db_ = nullptr;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (db_ && std::uncaught_exceptions() > exceptions_at_entry_) db_->poisoned_.store(true);
    }
    sqlite3* conn() const { return conn_; }

   private:
    friend class Database;
    Guard(Database* db, sqlite3* conn, std::unique_lock<std::mutex> lock)
        : db_(db), conn_(conn), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}
    Database* db_;
    sqlite3* conn_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  struct ConnectionCloser {
    void operator()(sqlite3* conn) const { sqlite3_close_v2(conn); }
  };
  using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

  // A read transaction of its own, begun when it was taken: what it reads is what was committed
  // then, however long it is kept and on whichever thread it is read, and it holds neither of the
  // database's locks. A page's listing takes one where the page's calls are handed on, so it lists
  // what the calls sent before it left and none of those sent after, and is built elsewhere while
  // those go on. Its connection goes back to the database's kept readers when it ends.
  class ReadSnapshot {
   public:
    ReadSnapshot(ReadSnapshot&&) noexcept = default;
    ReadSnapshot& operator=(ReadSnapshot&&) noexcept = default;
    ~ReadSnapshot();
    sqlite3* conn() const { return conn_.get(); }

   private:
    friend class Database;
    struct Readers;
    ReadSnapshot(std::shared_ptr<Readers> readers, Connection conn) : readers_(std::move(readers)), conn_(std::move(conn)) {}
    std::shared_ptr<Readers> readers_;
    Connection conn_;
  };

  // `reader`: a read-only connection to the same file; without one, reads share the lock.
  explicit Database(Connection conn, Connection reader = {});

  // Fails only when the lock is poisoned.
  Result<Guard> lock();
  // The read-only connection, behind a lock of its own, for work that only reads and may take
  // long. Fails when the database's lock is poisoned, like lock().
  Result<Guard> read_lock();
  bool poisoned() const { return poisoned_.load(); }

  // Begins a read snapshot on a kept reader, or on a new one when every kept reader is in use.
  // Fails when the database's lock is poisoned, or for a database with no file of its own.
  Result<ReadSnapshot> begin_read_snapshot();

  // A new read-write connection to the same file, for long work over the whole store (a copy of
  // it) that must keep neither lock, and so none of the other commands, waiting.
  Result<Connection> open_own_connection() const;

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  Connection conn_;
  std::mutex reader_mutex_;
  Connection reader_;
  std::string file_;  // the database file's path; empty for a database without one
  std::shared_ptr<ReadSnapshot::Readers> readers_;
};

// Opens the connection with the settings every connection of the core uses.
Result<Database::Connection> open_connection(const std::filesystem::path& file);

// Opens an existing database file for reading only: a file that is missing is an error, never
// created, and nothing is written to it.
Result<Database::Connection> open_read_only_connection(const std::filesystem::path& file);

// Opens or creates "didadir.sqlite" in the data folder and brings its schema up to date.
Result<std::shared_ptr<Database>> open_database(const std::filesystem::path& data_dir);

// USER, else USERNAME (an empty value counts as set), else "unknown".
std::string current_os_user();

}  // namespace quillmor::db
