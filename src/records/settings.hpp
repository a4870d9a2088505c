#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

Result<std::optional<std::string>> settings_get(sqlite3* conn, const std::string& key);
Status settings_set(sqlite3* conn, const std::string& key, const std::string& value);
// Every setting the page may see: keys that begin with "_" are the core's own.
Result<Value> settings_all(sqlite3* conn);

}  // namespace quillmor::records
