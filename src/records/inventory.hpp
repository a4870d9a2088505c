#pragma once

#include <sqlite3.h>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// True when this machine holds anything the cloud has not seen: local-only beans or lots, or
// pending outbox events.
Result<Value> has_local_inventory_data(sqlite3* conn);
// Empties the inventory, schedule and outbox tables in one transaction.
Result<Value> truncate_inventory(sqlite3* conn);

}  // namespace quillmor::records
