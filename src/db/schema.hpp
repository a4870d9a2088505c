#pragma once

#include <sqlite3.h>

#include "lib/error.hpp"

namespace quillmor::db {

// The schema version this program writes, as the `_schema_version` setting holds it.
inline constexpr int kSchemaVersion = 5;

// The tables of the records every version of the schema has kept: a database without one of them
// is not ours (tables added later are created when an older database is brought up to date).
inline constexpr const char* kTablesEverySnapshotHolds[] = {"settings", "schedules", "roasts", "sync_outbox"};

// Brings a connection to the current schema: the whole idempotent batch, then the column migrations.
// Creates a new database, upgrades an old one and rebuilds an emptied one alike.
Status migrate_schema(sqlite3* conn);

}  // namespace quillmor::db
