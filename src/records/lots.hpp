#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// Green lots received and changed on this machine. Every change the cloud must learn about writes
// its outbox event in the same transaction and answers {"didadir_event_uuid"}.

// A new lot with its "receive" ledger row; answers {"lot_local_uuid", "didadir_event_uuid"}.
Result<Value> receive_local_lot(sqlite3* conn, const std::string& lot_data, const std::string& payload);
// Merges the patch into the lot's document.
Result<Value> update_local_lot(sqlite3* conn, const std::string& lot_uuid, const std::string& patch_json,
                               const std::string& payload);
Result<Value> write_off_local_lot(sqlite3* conn, const std::string& lot_uuid, double grams, const std::string& payload);
// Lowers the lot's weight without an event (the roast that used it tells the cloud).
Result<Value> deplete_local_lot(sqlite3* conn, const std::string& lot_uuid, double grams);
// Sets or (with none) removes the lot's roast_status; a lot that is gone is left alone.
Result<Value> set_local_lot_status(sqlite3* conn, const std::string& lot_uuid,
                                   const std::optional<std::string>& status);
Result<Value> delete_local_lot(sqlite3* conn, const std::string& lot_uuid, const std::string& payload);
// Removes a lot the cloud never saw, with its pending events and their ledger rows.
Result<Value> discard_local_lot(sqlite3* conn, const std::string& lot_uuid);
// The lot's cloud id, or null; soft-deleted lots are found too, so their delete can still reach
// the cloud once the lot's receive has given it a cloud id.
Result<Value> find_local_lot_cloud_id(sqlite3* conn, const std::string& lot_uuid);

}  // namespace quillmor::records
