#pragma once

// Snapshot files on disk: the temporary name a snapshot is written under until it is complete,
// the leftovers an unfinished one leaves behind, and the checks that tell a whole snapshot from a
// damaged or partial one before anything relies on it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace quillmor::db {

// The lead of every answer that refuses a snapshot because of what is (or is not) in the file.
inline constexpr const char* kSnapshotUnusable = "that backup is damaged or incomplete";

// The hidden name a snapshot is written under ("." + file + ".partial"). It never looks like a
// snapshot name, so nothing lists, prunes or restores a file that is still being written.
std::string partial_snapshot_name(std::string_view file);

// Whether a folder entry is something an unfinished snapshot left: its partial file or the
// journal SQLite keeps beside it while writing.
bool is_partial_snapshot_leftover(std::string_view name);

// Removes a partial file and its journal; a file already gone is fine.
void remove_partial_snapshot(const std::filesystem::path& partial);

// Every partial file and journal an interrupted snapshot left in the folder. Snapshots run one at
// a time on the main thread, so none of these belongs to a snapshot still being written.
void remove_partial_snapshot_leftovers(const std::filesystem::path& folder);

// Flushes a finished file to the disk, and the folder that names it.
Status sync_file(const std::filesystem::path& path);
Status sync_folder(const std::filesystem::path& folder);

// The page size a database file's header gives, once the file is seen to be a regular file (never
// a FIFO, a device or a link), not empty, starting as an SQLite database and not shorter than its
// header says. The error is the reason, in words.
Result<std::uint32_t> database_page_size(const std::filesystem::path& path);

// Cheap signs that a file is no whole snapshot: those above, the journal of an unfinished write
// beside it, or a page size other than the live database's (which a copy back cannot change).
// Reads the header only; fine for every entry of every listing. The error is the reason, in words.
Status looks_whole(const std::filesystem::path& path, std::optional<std::uint32_t> live_page_size);

// The full check, before a snapshot is relied on: the cheap signs, then the file opens read-only
// as a database, passes SQLite's quick check, holds this program's settings with a schema version
// this version reads, and the tables every version has had. The file is never changed. The error
// is the reason, in words.
Status check_snapshot(const std::filesystem::path& path, std::optional<std::uint32_t> live_page_size);

// SQLite's quick check of a database file, read through a connection of its own that changes
// nothing: the reason in words when it finds damage. For the live database it runs beside the
// program's own connections, so a large file keeps no command waiting.
Status check_database_pages(const std::filesystem::path& path);

// "that backup is damaged or incomplete: <reason>".
Error unusable_snapshot(const Error& reason);

}  // namespace quillmor::db
