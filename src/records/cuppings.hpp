#pragma once

#include "records/synced_records.hpp"

namespace quillmor::records {

// Cuppings: scored tastings of a roast, kept in step with the cloud.
extern const SyncedTable kCuppings;

}  // namespace quillmor::records
