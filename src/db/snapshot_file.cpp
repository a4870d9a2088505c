// Snapshot files on disk: partial names, leftovers, syncing and the checks of a finished snapshot.
#include "db/snapshot_file.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "db/database.hpp"
#include "db/schema.hpp"
#include "db/statement.hpp"
#include "lib/utf8.hpp"

namespace quillmor::db {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kPartialLead = ".didadir-";
constexpr std::string_view kPartialMark = ".sqlite.partial";
constexpr std::string_view kJournalSuffix = "-journal";

// A file descriptor closed when it goes away.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

Status sync_path(const fs::path& path, int flags) {
  OpenFile file(::open(path.c_str(), flags | O_CLOEXEC));
  if (file.fd() < 0) return os_error(errno);
  if (::fsync(file.fd()) != 0) return os_error(errno);
  return {};
}

std::uint32_t big_endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

Status passes_quick_check(sqlite3* conn) {
  auto check = Statement::prepare(conn, "PRAGMA quick_check");
  if (!check) return Error("it cannot be read as a database (" + check.error().display() + ")");
  auto row = check->step();
  if (!row) return Error("it cannot be read as a database (" + row.error().display() + ")");
  if (!*row) return Error("SQLite's quick check gave no answer");
  const std::string first = check->text(0);
  if (first != "ok") return Error("SQLite's quick check found damage (" + first + ")");
  return {};
}

Status holds_our_schema(sqlite3* conn) {
  auto version = Statement::prepare(conn, "SELECT value FROM settings WHERE key = '_schema_version'");
  if (!version) return Error("it holds no settings of this program (" + version.error().display() + ")");
  auto row = version->step();
  if (!row) return Error("it cannot be read as a database (" + row.error().display() + ")");
  if (!*row) return Error("it carries no schema version of this program");
  const std::string text = version->text(0);
  std::int64_t number = -1;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failure != std::errc() || end != text.data() + text.size() || number < 0) {
    return Error("its schema version (" + lossy_utf8(text) + ") is not one of this program");
  }
  // What a newer version wrote may mean something else to this one; copying it back would leave
  // data this version misreads and rewrites.
  if (number > kSchemaVersion) {
    return Error("it was made by a newer version of Quillmor (schema " + text + "; this version reads up to " +
                 std::to_string(kSchemaVersion) + ")");
  }
  // A settings table alone is no database of ours: copied back, it would leave every record gone.
  std::string missing;
  for (const char* table : kTablesEverySnapshotHolds) {
    auto found = Statement::prepare(conn, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!found) return Error("it cannot be read as a database (" + found.error().display() + ")");
    found->bind(1, table);
    auto present = found->step();
    if (!present) return Error("it cannot be read as a database (" + present.error().display() + ")");
    if (!*present) missing += (missing.empty() ? "" : ", ") + std::string(table);
  }
  if (!missing.empty()) return Error("it lacks tables this version needs (" + missing + ")");
  return {};
}

}  // namespace

std::string partial_snapshot_name(std::string_view file) { return "." + std::string(file) + ".partial"; }

bool is_partial_snapshot_leftover(std::string_view name) {
  if (!name.starts_with(kPartialLead)) return false;
  if (name.ends_with(kJournalSuffix)) name.remove_suffix(kJournalSuffix.size());
  return name.size() > kPartialLead.size() + kPartialMark.size() && name.ends_with(kPartialMark);
}

void remove_partial_snapshot(const fs::path& partial) {
  ::unlink(partial.c_str());
  ::unlink((partial.string() + std::string(kJournalSuffix)).c_str());
}

void remove_partial_snapshot_leftovers(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_partial_snapshot_leftover(it->path().filename().string())) ::unlink(it->path().c_str());
  }
}

Status sync_file(const fs::path& path) { return sync_path(path, O_RDONLY); }

Status sync_folder(const fs::path& folder) { return sync_path(folder, O_RDONLY | O_DIRECTORY); }

Result<std::uint32_t> database_page_size(const fs::path& path) {
  // Only a regular file is ever opened: a FIFO named like a snapshot would hold the open (and the
  // whole core) until something writes to it, a device could be anything, and a link may lead
  // out of the folder. lstat first, then an open that neither waits nor follows a link, and the
  // opened file checked again in case the name changed between the two.
  struct stat named{};
  if (::lstat(path.c_str(), &named) != 0) return Error("it cannot be opened (" + std::string(std::strerror(errno)) + ")");
  if (S_ISLNK(named.st_mode)) return Error("it is a link, not a file");
  if (!S_ISREG(named.st_mode)) return Error("it is not a file");
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (file.fd() < 0) return Error("it cannot be opened (" + std::string(std::strerror(errno)) + ")");
  struct stat info{};
  if (::fstat(file.fd(), &info) != 0) return Error("it cannot be opened (" + std::string(std::strerror(errno)) + ")");
  if (!S_ISREG(info.st_mode)) return Error("it is not a file");
  if (info.st_size == 0) return Error("it is empty");
  std::array<unsigned char, 100> header{};
  ssize_t got = 0;
  while (got < static_cast<ssize_t>(header.size())) {
    const ssize_t n = ::read(file.fd(), header.data() + got, header.size() - static_cast<std::size_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  static constexpr char kMagic[] = "SQLite format 3";  // with its NUL, the first 16 bytes
  if (got < static_cast<ssize_t>(header.size()) || std::memcmp(header.data(), kMagic, sizeof kMagic) != 0) {
    return Error("it is not a database file");
  }
  std::uint32_t page_size = big_endian(header.data() + 16, 2);
  if (page_size == 1) page_size = 65536;
  // The page count in the header holds only when it was written with the change counter.
  const std::uint64_t pages = big_endian(header.data() + 28, 4);
  const bool count_valid = pages > 0 && big_endian(header.data() + 24, 4) == big_endian(header.data() + 92, 4);
  if (count_valid && static_cast<std::uint64_t>(info.st_size) < pages * page_size) return Error("it is cut short");
  return page_size;
}

Status looks_whole(const fs::path& path, std::optional<std::uint32_t> live_page_size) {
  struct stat journal{};
  if (::lstat((path.string() + std::string(kJournalSuffix)).c_str(), &journal) == 0) {
    return Error("an unfinished write left its journal beside it");
  }
  auto page_size = database_page_size(path);
  if (!page_size) return page_size.error();
  // The live database keeps its write-ahead log, and a copy into it cannot change its page size.
  if (live_page_size && *page_size != *live_page_size) {
    return Error("its pages are " + std::to_string(*page_size) + " bytes and this database's " +
                 std::to_string(*live_page_size) + ", so it cannot be copied back");
  }
  return {};
}

Status check_snapshot(const fs::path& path, std::optional<std::uint32_t> live_page_size) {
  if (auto s = looks_whole(path, live_page_size); !s) return s;
  auto conn = open_read_only_connection(path);
  if (!conn) return Error("it cannot be opened as a database (" + conn.error().display() + ")");
  if (auto s = passes_quick_check(conn->get()); !s) return s;
  return holds_our_schema(conn->get());
}

Status check_database_pages(const fs::path& path) {
  auto conn = open_read_only_connection(path);
  if (!conn) return Error("it cannot be opened as a database (" + conn.error().display() + ")");
  sqlite3_busy_timeout(conn->get(), 5000);
  return passes_quick_check(conn->get());
}

Error unusable_snapshot(const Error& reason) { return Error(std::string(kSnapshotUnusable) + ": " + reason.display()); }

}  // namespace quillmor::db
