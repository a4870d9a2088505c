#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"

namespace quillmor::db {

// One snapshot file in the backups folder, as "manifest.json" records it.
struct BackupEntry {
  std::string file;  // file name without folder
  std::string path;  // full path as text
  std::string reason;
  std::string actor;
  std::string os_user;
  std::int64_t created_at_ms = 0;
  std::uint64_t size_bytes = 0;
  std::optional<std::string> schema_version;
  std::optional<std::string> note;
  // Set by the listing alone, never stored: why the file cannot be restored (damaged, cut short,
  // left by an unfinished write). Such a file is shown so the user can delete it, not as a backup.
  std::optional<std::string> unusable;

  bool operator==(const BackupEntry&) const = default;
};

// The entry as a JSON object, members in declaration order; "unusable" only when set.
Value to_value(const BackupEntry& entry);
Value to_value(const std::vector<BackupEntry>& entries);

// Reads a manifest text: a JSON array of entries (objects, or arrays of nine values in field
// order). Nothing when the text is not such an array: one bad entry spoils the whole list.
std::optional<std::vector<BackupEntry>> parse_manifest(std::string_view text);

// Newest first; entries with equal times keep their order.
void sort_newest_first(std::vector<BackupEntry>& entries);

}  // namespace quillmor::db
