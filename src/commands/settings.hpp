#pragma once

#include <map>
#include <optional>
#include <string>

#include <sqlite3.h>

#include "lib/command_table.hpp"

namespace quillmor::commands {

Result<std::optional<std::string>> settings_get(sqlite3* conn, const std::string& key);
Status settings_set(sqlite3* conn, const std::string& key, const std::string& value);
// Every setting the page may see: keys that begin with "_" are the core's own.
Result<Value> settings_all(sqlite3* conn);

void register_settings_commands(CommandTable& table);

}  // namespace quillmor::commands
