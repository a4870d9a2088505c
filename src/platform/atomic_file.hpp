#pragma once

#include <filesystem>
#include <string_view>

#include "lib/error.hpp"

namespace quillmor::platform {

// Writes the file whole: the bytes go to a temporary file in the same folder, which then takes
// the name in one rename, so a reader never sees half a file and a failed write leaves the old
// content in place. Errors are the operating system's text ("<text> (os error <n>)").
Status write_file_whole(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files that writes of `path` (write_file_whole, write_new_file_whole) left
// beside it when they were cut off, by a killed process or a lost power. Only for a file that no
// other write of this process is writing at the time.
void remove_unfinished_writes(const std::filesystem::path& path);

// Like write_file_whole, but never replaces an existing file: fails with EEXIST's text instead.
Status write_new_file_whole(const std::filesystem::path& path, std::string_view bytes);

// Renames an existing file (or folder) to "<name>.<suffix>-<ms>" (with a counter when that is taken) so it is
// kept beside its replacement. Answers the new path.
Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::string_view suffix);

}  // namespace quillmor::platform
