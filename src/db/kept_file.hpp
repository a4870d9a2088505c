#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::db {

// The core's own list files ("manifest.json", "reset-log.json"): read whole, written whole.

// The error kind of read_kept_file when something other than a file (a folder) has the name.
inline constexpr const char* kNotAFile = "not_a_file";

// The file's text; nothing when it does not exist or its metadata cannot be read. A read failure
// (a text that is not UTF-8 among them) is "<phrase>: <cause>"; a folder in the file's place is
// that too, with the kind kNotAFile.
Result<std::optional<std::string>> read_kept_file(const std::filesystem::path& path, std::string_view phrase);

// A file whose text does not parse is renamed beside itself before a new one replaces it, so its
// history stays on disk for the user (or us) to look at. A failure to move it is logged, and
// answered false.
bool keep_unparsable_aside(const std::filesystem::path& path);

// Pretty JSON: two blanks per level, one member or element per line, "[]" when empty, no final
// line feed. Invalid UTF-8 cannot occur: every text we store went through lossy_utf8.
std::string pretty_json(const Value& value);

// Writes the pretty text whole; a failure is "<phrase>: <cause>".
Status write_kept_file(const std::filesystem::path& path, const Value& value, std::string_view phrase);

}  // namespace quillmor::db
