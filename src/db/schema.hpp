#pragma once

#include <sqlite3.h>

#include "lib/error.hpp"

namespace quillmor::db {

// Brings a connection to the current schema: the whole idempotent batch, then the column migrations.
// Creates a new database, upgrades an old one and rebuilds an emptied one alike.
Status migrate_schema(sqlite3* conn);

}  // namespace quillmor::db
