#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/error.hpp"
#include "lib/json.hpp"
#include "records/record_reader.hpp"

namespace quillmor::records {

// The mirror tables of the cloud catalogue that the page lists and fills. Table names only ever
// come from this list, never from input.
enum class MirrorTable { beans, suppliers, warehouse_locations, dry_inventory };

// A cloud row as the page hands it in: id, data (JSON text), created_at, updated_at, deleted_at.
extern const RecordShape kCloudRowShape;

// The table's visible rows, newest first, as MirrorRow records.
Result<Value> list_mirror_rows(sqlite3* conn, MirrorTable table);

// Writes the batch in order, matching by cloud id; the first failing row ends the batch and the
// rows before it stay written. A row with a local change still pending is left alone, and so is one
// whose change was delivered at or after `pull_started_at` (now_ms() when the pull began reading).
Result<Value> upsert_mirror_rows(sqlite3* conn, MirrorTable table, const std::vector<RecordValues>& rows,
                                 std::optional<std::int64_t> pull_started_at = std::nullopt);

}  // namespace quillmor::records
