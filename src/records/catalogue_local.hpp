#pragma once

#include <sqlite3.h>

#include <string>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// Suppliers and beans created and edited on this machine; each change writes its outbox event in
// the same transaction. Creates answer {"local_uuid", "didadir_event_uuid"}.
Result<Value> create_local_supplier(sqlite3* conn, const std::string& data, const std::string& payload);
Result<Value> create_local_bean(sqlite3* conn, const std::string& data, const std::string& payload);
// Merges the patch into the bean's document; answers {"didadir_event_uuid"}.
Result<Value> update_local_bean(sqlite3* conn, const std::string& bean_uuid, const std::string& patch_json,
                                const std::string& payload);

}  // namespace quillmor::records
