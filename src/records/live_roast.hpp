#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/error.hpp"

namespace quillmor::records {

// The roast in progress as the core keeps it on disk: the page's last hand-over of its state, and
// the feed's entries since the pre-roll, in the batches they were written in.
struct StoredLiveRoast {
  std::string roast_uuid;
  std::string state_json;
  // Each batch is the JSON text of an array of entries, oldest batch first.
  std::vector<std::string> entry_batches;
};

// Writes the state (when given) and appends one batch of entries (when not empty) in one
// transaction, so that what is on disk is always a state with the entries written before it.
Status save_live_roast(sqlite3* conn, const std::string& roast_uuid, const std::optional<std::string>& state_json,
                       const std::string& entries_json);
// The kept roast, or none.
Result<std::optional<StoredLiveRoast>> load_live_roast(sqlite3* conn);
// Forgets the kept roast (it was stored as a finished roast, or given up).
Status clear_live_roast(sqlite3* conn);
// Whether a finished roast is stored under this local uuid.
Result<bool> roast_stored(sqlite3* conn, const std::string& local_uuid);

}  // namespace quillmor::records
