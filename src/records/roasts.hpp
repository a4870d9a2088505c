#pragma once

#include <sqlite3.h>

#include <string>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// The local archive of finished roasts.

// Stores (or replaces) the roast under its local uuid; the history list's display columns are
// taken from the payload once here.
Result<Value> insert_roast(sqlite3* conn, const std::string& local_uuid, const std::string& payload_json);
// Every roast's summary, newest first, as the JSON text of an array.
Result<std::string> list_roasts_text(sqlite3* conn);
// One roast with its payload, or null.
Result<Value> get_roast(sqlite3* conn, const std::string& local_uuid);

}  // namespace quillmor::records
