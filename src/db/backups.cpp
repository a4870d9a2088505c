#include "db/backups.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>

#include "db/kept_file.hpp"
#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "lib/utf8.hpp"
#include "platform/data_dir.hpp"

namespace quillmor::db {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kSnapshotPrefix = "didadir-";
constexpr std::string_view kSnapshotSuffix = ".sqlite";

std::uint64_t file_size_or_zero(const fs::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

// Modification time in ms since the epoch; 0 when unknown or earlier than the epoch.
std::int64_t modified_ms_or_zero(const struct stat& info) {
  if (info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

std::optional<std::string> read_schema_version(sqlite3* conn) {
  auto stmt = Statement::prepare(conn, "SELECT value FROM settings WHERE key = '_schema_version'");
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  return stmt->text(0);
}

BackupEntry adopted_entry(const fs::path& folder, const std::string& name) {
  BackupEntry e;
  e.file = name;
  e.path = lossy_utf8((folder / name).string());
  e.reason = "manual";
  e.actor = "unknown";
  e.os_user = "unknown";
  struct stat info{};
  if (::stat((folder / name).c_str(), &info) == 0) {
    e.created_at_ms = modified_ms_or_zero(info);
    e.size_bytes = static_cast<std::uint64_t>(info.st_size);
  }
  return e;
}

}  // namespace

Result<fs::path> backups_dir() {
  auto data = platform::resolve_data_dir();
  if (!data) return Error("could not resolve OS project directories");
  fs::path folder = *data / "backups";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return os_error("create backups folder", ec.value());
  return folder;
}

Result<fs::path> manifest_path() {
  auto folder = backups_dir();
  if (!folder) return folder.error();
  return *folder / kManifestFileName;
}

bool is_snapshot_file_name(std::string_view name) {
  return name.size() >= kSnapshotPrefix.size() + kSnapshotSuffix.size() && name.starts_with(kSnapshotPrefix) &&
         name.ends_with(kSnapshotSuffix) && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string not_a_snapshot_text(std::string_view name) {
  return "\"" + lossy_utf8(name) + "\" is not a backup snapshot";
}

Result<std::vector<BackupEntry>> read_manifest() {
  auto path = manifest_path();
  if (!path) return path.error();
  auto text = read_kept_file(*path, "read manifest");
  if (!text) return text.error();
  if (!text->has_value()) return std::vector<BackupEntry>{};
  auto entries = parse_manifest(**text);
  if (!entries) {
    keep_unparsable_aside(*path);
    return std::vector<BackupEntry>{};
  }
  return std::move(*entries);
}

Status write_manifest(const std::vector<BackupEntry>& entries) {
  auto path = manifest_path();
  if (!path) return path.error();
  return write_kept_file(*path, to_value(entries), "write manifest");
}

Result<std::vector<BackupEntry>> list_backups() {
  auto folder = backups_dir();
  if (!folder) return folder.error();
  auto manifest = read_manifest();
  if (!manifest) return manifest.error();

  std::vector<BackupEntry> entries;
  std::set<std::string> named;
  for (auto& e : *manifest) {
    // An entry that names anything but a snapshot in this folder cannot be one of ours (a
    // hand-edited manifest); keeping it would let pruning reach outside the folder.
    if (!is_snapshot_file_name(e.file)) continue;
    std::error_code ec;
    if (!fs::exists(*folder / e.file, ec)) continue;
    named.insert(e.file);
    entries.push_back(std::move(e));
  }

  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      // A name that is not text cannot be recorded faithfully, so it is left alone.
      if (!is_valid_utf8(name) || !is_snapshot_file_name(name) || named.count(name)) continue;
      entries.push_back(adopted_entry(*folder, name));
    }
  }

  sort_newest_first(entries);
  if (auto s = write_manifest(entries); !s) return s.error();
  return entries;
}

std::string user_backup_reason(const std::string& requested) {
  if (requested == "daily" || requested == "weekly" || requested == "manual") return requested;
  return "manual";
}

Result<BackupEntry> create_backup_snapshot(Database& database, const std::string& reason, const std::string& actor,
                                           const std::optional<std::string>& note,
                                           std::optional<std::int64_t> at_ms) {
  auto folder = backups_dir();
  if (!folder) return folder.error();
  const std::int64_t t = at_ms ? *at_ms : now_ms();
  const std::string file = std::string(kSnapshotPrefix) + reason + "-" + std::to_string(t) + std::string(kSnapshotSuffix);
  const fs::path path = *folder / file;

  std::optional<std::string> schema_version;
  {
    auto guard = database.lock();
    if (!guard) return guard.error();
    sqlite3* conn = guard->conn();
    // Folds the write-ahead log into the main file first; the copy is complete either way.
    (void)exec(conn, "PRAGMA wal_checkpoint(TRUNCATE);");
    auto vacuum = Statement::prepare(conn, "VACUUM INTO ?1");
    if (!vacuum) return Error(vacuum.error()).context(kVacuumFailed);
    // The target is a bound value, so no character of the path can change the statement.
    if (auto s = vacuum->bind(1, path.string()).run(); !s) return Error(s.error()).context(kVacuumFailed);
    schema_version = read_schema_version(conn);
  }

  BackupEntry entry;
  entry.file = file;
  entry.path = lossy_utf8(path.string());
  entry.reason = reason;
  entry.actor = actor;
  entry.os_user = current_os_user();
  entry.created_at_ms = t;
  entry.size_bytes = file_size_or_zero(path);
  entry.schema_version = schema_version;
  entry.note = note;

  auto entries = read_manifest();
  if (!entries) return entries.error();
  entries->push_back(entry);
  sort_newest_first(*entries);
  if (auto s = write_manifest(*entries); !s) return s.error();
  return entry;
}

Status remove_snapshot_file(const fs::path& path) {
  if (std::remove(path.c_str()) != 0 && errno != ENOENT) return os_error(errno);
  return {};
}

Result<std::uint64_t> prune_backups(std::uint64_t keep) {
  auto entries = list_backups();
  if (!entries) return entries.error();
  auto folder = backups_dir();
  if (!folder) return folder.error();

  std::vector<BackupEntry> kept;
  std::uint64_t automatic = 0;
  std::uint64_t removed = 0;
  for (auto& e : *entries) {
    if (e.reason == "daily" || e.reason == "weekly") {
      ++automatic;
      // Only a removal that worked counts and leaves the manifest; a file that stays keeps its
      // entry, so the manifest never forgets a snapshot that is still on disk.
      if (automatic > keep && remove_snapshot_file(*folder / e.file)) {
        ++removed;
        continue;
      }
    }
    kept.push_back(std::move(e));
  }
  if (auto s = write_manifest(kept); !s) return s.error();
  return removed;
}

Status delete_backup(const std::string& file) {
  if (!is_snapshot_file_name(file)) return Error(not_a_snapshot_text(file));
  auto folder = backups_dir();
  if (!folder) return folder.error();
  const fs::path path = *folder / file;
  std::error_code ec;
  if (fs::exists(path, ec)) {
    if (std::remove(path.c_str()) != 0) return os_error("delete backup", errno);
  }
  auto entries = read_manifest();
  if (!entries) return entries.error();
  std::erase_if(*entries, [&](const BackupEntry& e) { return e.file == file; });
  return write_manifest(*entries);
}

}  // namespace quillmor::db
