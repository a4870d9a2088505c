#pragma once

// What start-up tells the user when the database file cannot be opened because of what is in it:
// which file it is, where the snapshots are and how to put one back. Standard error and the
// window's dialog say it in the same words.

#include <filesystem>
#include <string>

#include "app/start_notice.hpp"
#include "lib/error.hpp"

namespace quillmor {

// Whether opening failed on what is in the file (rather than on the folder, the disk or rights).
bool database_damaged(const Error& error);

// The file, the snapshots' folder and the way back.
using DamagedDatabaseNotice = StartNotice;

DamagedDatabaseNotice damaged_database_notice(const std::filesystem::path& data_dir);

}  // namespace quillmor
