#pragma once

#include <sqlite3.h>

#include <string>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// True when this machine holds anything the cloud has not seen: local-only beans or lots, or
// pending outbox events.
Result<Value> has_local_inventory_data(sqlite3* conn);
// Empties the inventory, schedule and outbox tables in one transaction. Pending events of the types
// in `kept_event_types` (a JSON array text of type names; records the wipe does not touch) stay
// queued under their own uuids; those that name a local schedule of the wipe lose that link, keeping
// the schedule's cloud id when it had one.
Result<Value> truncate_inventory(sqlite3* conn, const std::string& kept_event_types = "[]");

}  // namespace quillmor::records
