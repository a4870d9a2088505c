#include "db/backups.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>

#include "db/kept_file.hpp"
#include "db/reset_log.hpp"
#include "db/snapshot_file.hpp"
#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "lib/logging.hpp"
#include "lib/utf8.hpp"
#include "platform/atomic_file.hpp"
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

// The reason and time a snapshot's own name gives ("didadir-<reason>-<ms>.sqlite"), for one this
// program made but could not record: a daily one stays daily (and is pruned as one), a safety
// snapshot keeps its kind.
std::optional<std::pair<std::string, std::int64_t>> named_reason_and_time(std::string_view name) {
  name.remove_prefix(kSnapshotPrefix.size());
  name.remove_suffix(kSnapshotSuffix.size());
  const auto dash = name.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string reason(name.substr(0, dash));
  if (reason != "manual" && reason != "daily" && reason != "weekly" && reason != "pre_restore" && reason != "pre_reset") {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(dash + 1);
  std::int64_t at = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), at);
  if (failure != std::errc() || end != digits.data() + digits.size() || digits.empty() || at < 0) return std::nullopt;
  return std::pair{reason, at};
}

BackupEntry adopted_entry(const fs::path& folder, const std::string& name) {
  BackupEntry e;
  e.file = name;
  e.path = lossy_utf8((folder / name).string());
  e.reason = "manual";
  e.actor = "unknown";
  e.os_user = "unknown";
  struct stat info{};
  if (::lstat((folder / name).c_str(), &info) == 0) {
    e.created_at_ms = modified_ms_or_zero(info);
    e.size_bytes = static_cast<std::uint64_t>(info.st_size);
  }
  if (auto named = named_reason_and_time(name)) {
    e.reason = named->first;
    e.created_at_ms = named->second;
    if (e.reason == "pre_reset") e.note = "automatic pre-reset snapshot";
  }
  return e;
}

// The entries as the manifest records them: whether a file is usable is found out afresh by
// every listing, never stored.
std::vector<BackupEntry> without_checks(const std::vector<BackupEntry>& entries) {
  std::vector<BackupEntry> recorded = entries;
  for (auto& e : recorded) e.unusable.reset();
  return recorded;
}

// Drops the files named in `unrecorded`: files found in the folder that failed their check are
// listed (and checked again) at every listing until deleted, but never recorded as snapshots.
std::vector<BackupEntry> recorded_only(const std::vector<BackupEntry>& entries, const std::set<std::string>& unrecorded) {
  std::vector<BackupEntry> recorded;
  for (const auto& e : entries) {
    if (!unrecorded.count(e.file)) recorded.push_back(e);
  }
  return recorded;
}

// A copy that fails may fail on damage the copy only brushed against: the live file is checked
// then, so the answer says the database is damaged rather than only that the copy failed.
Error with_damage_found(sqlite3* conn, const Error& failure) {
  for (const auto& cause : failure.chain()) {
    if (cause.find("malformed") != std::string::npos || cause.find("not a database") != std::string::npos) return failure;
  }
  auto check = Statement::prepare(conn, "PRAGMA quick_check(1)");
  if (!check) return failure;
  auto row = check->step();
  if (!row) return failure;
  if (*row && check->text(0) != "ok") return Error("database disk image is malformed (" + check->text(0) + ")", "sqlite");
  return failure;
}

// link() refuses a name that appeared meanwhile, where rename() would replace it. A filesystem
// without hard links (some network homes) gets a rename: the name was seen free just before, and
// only this program writes snapshots in the folder.
Status give_snapshot_its_name(const fs::path& partial, const fs::path& path) {
  if (::link(partial.c_str(), path.c_str()) == 0) return {};
  const int err = errno;
  if (err != EPERM && err != EOPNOTSUPP && err != ENOSYS && err != EMLINK && err != EXDEV) return os_error(err);
  std::error_code ec;
  if (fs::exists(path, ec)) return Error("a snapshot of that name already exists");
  if (::rename(partial.c_str(), path.c_str()) != 0) return os_error(errno);
  return {};
}

}  // namespace

std::optional<std::uint32_t> live_page_size(const fs::path& backups_folder) {
  // Asked through SQLite, never by opening the file ourselves: closing any descriptor of the live
  // file drops every lock this process holds on it, and another program opening the database
  // then takes itself for the last user and deletes the write-ahead log still in use.
  auto conn = open_read_only_connection(backups_folder.parent_path() / kDatabaseFileName);
  if (!conn) return std::nullopt;
  auto stmt = Statement::prepare(conn->get(), "PRAGMA page_size");
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  const auto size = stmt->int64(0);
  if (size <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(size);
}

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
  if (!text) {
    // A folder named like the manifest is set aside like a manifest that does not parse.
    if (text.error().kind() == kNotAFile && keep_unparsable_aside(*path)) return std::vector<BackupEntry>{};
    return text.error();
  }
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
  return write_kept_file(*path, to_value(without_checks(entries)), "write manifest");
}

Result<std::vector<BackupEntry>> list_backups() {
  auto folder = backups_dir();
  if (!folder) return folder.error();
  remove_partial_snapshot_leftovers(*folder);
  // The temporary files of a manifest or reset-log write that was cut off: writes of both run on
  // the same thread as this listing, so none of them is still being written.
  platform::remove_unfinished_writes(*folder / kManifestFileName);
  platform::remove_unfinished_writes(*folder / kResetLogFileName);
  auto manifest = read_manifest();
  if (!manifest) return manifest.error();
  const auto page_size = live_page_size(*folder);

  std::vector<BackupEntry> entries;
  std::set<std::string> named;
  std::set<std::string> unrecorded;
  for (const auto& recorded : *manifest) {
    // An entry that names anything but a snapshot in this folder cannot be one of ours (a
    // hand-edited manifest); keeping it would let pruning reach outside the folder.
    if (!is_snapshot_file_name(recorded.file)) continue;
    std::error_code ec;
    if (!fs::exists(*folder / recorded.file, ec)) continue;
    named.insert(recorded.file);
    BackupEntry e = recorded;
    if (auto whole = looks_whole(*folder / e.file, page_size); !whole) e.unusable = whole.error().display();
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
      // A file nobody recorded is checked whole before it is offered: it may be what an older
      // version left of a snapshot that failed or was killed half-way.
      BackupEntry e = adopted_entry(*folder, name);
      if (auto checked = check_snapshot(*folder / name, page_size); !checked) {
        e.unusable = checked.error().display();
        unrecorded.insert(name);
      }
      entries.push_back(std::move(e));
    }
  }

  sort_newest_first(entries);
  // Listing reads: the manifest is written only when it no longer says what the folder holds,
  // and a manifest that cannot be written (a full disk) does not keep the list from the user.
  const auto recorded = recorded_only(entries, unrecorded);
  if (to_value(without_checks(recorded)) != to_value(*manifest)) {
    if (auto s = write_manifest(recorded); !s) {
      log::warn(log::kDb, "could not update the backups manifest", {{"error", s.error().display()}});
    }
  }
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

  const fs::path partial = *folder / partial_snapshot_name(file);
  // A snapshot name is given only to a complete file, and never twice.
  std::error_code exists_ec;
  if (fs::exists(path, exists_ec)) return Error("a snapshot of that name already exists").context(kVacuumFailed);
  remove_partial_snapshot(partial);

  std::optional<std::string> schema_version;
  {
    // The copy reads through a connection of its own: it sees the store as committed when it
    // began, and for the seconds a large store takes it holds neither of the database's locks, so
    // every other command, writes included, goes on meanwhile.
    if (database.poisoned()) return Error(kPoisonedLock, "poisoned");
    auto own = database.open_own_connection();
    if (!own) return Error(own.error()).context(kVacuumFailed);
    sqlite3* conn = own->get();
    auto vacuum = Statement::prepare(conn, "VACUUM INTO ?1");
    if (!vacuum) return Error(vacuum.error()).context(kVacuumFailed);
    // The target is a bound value, so no character of the path can change the statement.
    if (auto s = vacuum->bind(1, partial.string()).run(); !s) {
      remove_partial_snapshot(partial);
      return with_damage_found(conn, s.error()).context(kVacuumFailed);
    }
    schema_version = read_schema_version(conn);
  }
  // On the disk first, then under its name: a crash leaves either no snapshot or a whole one.
  if (auto s = sync_file(partial); !s) {
    remove_partial_snapshot(partial);
    return Error(s.error()).context(kVacuumFailed);
  }
  if (auto s = give_snapshot_its_name(partial, path); !s) {
    remove_partial_snapshot(partial);
    return Error(s.error()).context(kVacuumFailed);
  }
  remove_partial_snapshot(partial);
  (void)sync_folder(*folder);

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

  // The snapshot is made and whole from here on, so it is answered as made: a manifest that cannot
  // be read or written loses only what the file name does not say (who, and the note), and the
  // listing adopts the file by its name.
  auto entries = read_manifest();
  Status recorded = entries ? Status{} : Status(entries.error());
  if (entries) {
    entries->push_back(entry);
    sort_newest_first(*entries);
    recorded = write_manifest(*entries);
  }
  if (!recorded) {
    log::warn(log::kDb, "the snapshot is made but the manifest could not record it",
              {{"file", log::quoted(file)}, {"error", recorded.error().one_line()}});
  }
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
  // What the listing recorded; files it only showed as unusable stay out of the manifest here too.
  auto manifest = read_manifest();
  if (!manifest) return manifest.error();
  std::set<std::string> unrecorded;
  for (const auto& e : *entries) {
    if (e.unusable) unrecorded.insert(e.file);
  }
  for (const auto& e : *manifest) unrecorded.erase(e.file);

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
  if (auto s = write_manifest(recorded_only(kept, unrecorded)); !s) return s.error();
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
  // The journal an unfinished write of an older version left beside a damaged file goes with it.
  ::unlink((path.string() + "-journal").c_str());
  auto entries = read_manifest();
  if (!entries) return entries.error();
  std::erase_if(*entries, [&](const BackupEntry& e) { return e.file == file; });
  return write_manifest(*entries);
}

}  // namespace quillmor::db
