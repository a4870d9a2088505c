#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/backup_entry.hpp"
#include "db/database.hpp"
#include "lib/error.hpp"

namespace quillmor::db {

inline constexpr const char* kManifestFileName = "manifest.json";
inline constexpr const char* kVacuumFailed = "VACUUM INTO snapshot";

// The backups folder beside the database, looked up afresh and created on every use.
Result<std::filesystem::path> backups_dir();
Result<std::filesystem::path> manifest_path();

// The page size of the live database beside the backups folder; nothing when it cannot be read.
std::optional<std::uint32_t> live_page_size(const std::filesystem::path& backups_folder);

// A bare name of a snapshot file: "didadir-…​.sqlite" without any folder part. Commands that
// remove or restore a file by name accept nothing else, so no other file is ever touched.
bool is_snapshot_file_name(std::string_view name);

// The manifest as written; an unparsable one reads as empty (and is kept aside first).
Result<std::vector<BackupEntry>> read_manifest();
// Records the entries; whether each is usable is never stored.
Status write_manifest(const std::vector<BackupEntry>& entries);

// The manifest reconciled with the folder: entries whose file is gone are dropped, snapshot
// files it does not name are adopted once they pass the full check, and files that fail it are
// listed as unusable. Leftovers of unfinished snapshots and of unfinished manifest and reset-log
// writes are removed. The manifest is rewritten
// only when it changed; failing to rewrite it is logged, not answered.
Result<std::vector<BackupEntry>> list_backups();

// Copies the whole database into a new snapshot file and records it. The copy is written under a
// partial name, synced, and only then given its snapshot name. `at_ms` stands in for the
// clock (tests take two snapshots in the same millisecond).
Result<BackupEntry> create_backup_snapshot(Database& database, const std::string& reason, const std::string& actor,
                                           const std::optional<std::string>& note,
                                           std::optional<std::int64_t> at_ms = std::nullopt);

// "daily", "weekly" and "manual" are kept; any other reason becomes "manual".
std::string user_backup_reason(const std::string& requested);

Status remove_snapshot_file(const std::filesystem::path& path);

// Keeps the newest `keep` daily and weekly snapshots; answers how many were removed.
Result<std::uint64_t> prune_backups(std::uint64_t keep);

// Removes one snapshot by its bare file name and its manifest entries.
Status delete_backup(const std::string& file);

// "<name>" is not a backup snapshot: the answer for names that fail is_snapshot_file_name.
std::string not_a_snapshot_text(std::string_view name);

}  // namespace quillmor::db
