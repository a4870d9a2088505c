#pragma once

// What start-up tells the user when the database file cannot be used because of what is (or is
// not) in its place: which file it is, where the snapshots are and how to put one back. Standard
// error and the window's dialog say it in the same words.

#include <filesystem>
#include <optional>

#include "app/start_notice.hpp"
#include "lib/error.hpp"

namespace quillmor {

// A database file that is missing or empty while snapshots of it exist: starting on a new, empty
// database would bury the data, and its daily snapshots would push the good ones out. An error
// that database_notice() recognises; nothing when the file is there or no snapshot exists.
Status database_file_expected(const std::filesystem::path& data_dir);

// The notice for an opening that failed on the database file itself (damaged, missing or empty
// beside snapshots, a folder in its place or in its log's); nothing for failures of the folder,
// the disk or rights, which the error's own chain says.
std::optional<StartNotice> database_notice(const Error& error, const std::filesystem::path& data_dir);

}  // namespace quillmor
