#pragma once

#include "records/synced_records.hpp"

namespace quillmor::records {

// Coffee profiles: the roast targets of a coffee, kept in step with the cloud.
extern const SyncedTable kCoffeeProfiles;

}  // namespace quillmor::records
