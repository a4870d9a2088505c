// Snapshot files on disk: partial names, leftovers, syncing and the checks of a finished snapshot.
#include "db/snapshot_file.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "db/database.hpp"
#include "db/statement.hpp"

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

Status looks_whole(const fs::path& path) {
  struct stat journal{};
  if (::stat((path.string() + std::string(kJournalSuffix)).c_str(), &journal) == 0) {
    return Error("an unfinished write left its journal beside it");
  }
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
  std::uint64_t page_size = big_endian(header.data() + 16, 2);
  if (page_size == 1) page_size = 65536;
  // The page count in the header holds only when it was written with the change counter.
  const std::uint64_t pages = big_endian(header.data() + 28, 4);
  const bool count_valid = pages > 0 && big_endian(header.data() + 24, 4) == big_endian(header.data() + 92, 4);
  if (count_valid && static_cast<std::uint64_t>(info.st_size) < pages * page_size) return Error("it is cut short");
  return {};
}

Status check_snapshot(const fs::path& path) {
  if (auto s = looks_whole(path); !s) return s;
  auto conn = open_read_only_connection(path);
  if (!conn) return Error("it cannot be opened as a database (" + conn.error().display() + ")");
  if (auto s = passes_quick_check(conn->get()); !s) return s;
  return holds_our_schema(conn->get());
}

Error unusable_snapshot(const Error& reason) { return Error(std::string(kSnapshotUnusable) + ": " + reason.display()); }

}  // namespace quillmor::db
