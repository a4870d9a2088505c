#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// Writes one pending outbox event; every local change that the cloud must learn about calls this
// inside the same transaction as its own rows, so the change and its event stand or fall together.
Status enqueue_outbox_event(sqlite3* conn, const std::string& event_uuid, std::string_view event_type,
                            const std::string& payload, const std::optional<std::string>& local_uuid,
                            std::int64_t created_at);

// The answer of a command that produced one outbox event: {"didadir_event_uuid": uuid}.
Value respond_event_uuid(const std::string& event_uuid);

// The events not yet completed, oldest first, as the JSON text of an array of OutboxEvent records.
Result<std::string> list_pending_outbox_text(sqlite3* conn);

// Marks the event completed and, when the cloud named the record's id, copies that id back to the
// local row the event is about.
Status complete_outbox_event(sqlite3* conn, const std::string& event_uuid, std::optional<std::int64_t> cloud_id,
                             const std::string& result_json);

Status record_outbox_failure(sqlite3* conn, const std::string& event_uuid, const std::string& error);
// Keeps the failure's text without counting a try: the cloud failed on its side and will be asked again.
Status record_outbox_error(sqlite3* conn, const std::string& event_uuid, const std::string& error);
Status reset_outbox_attempts(sqlite3* conn);
Status reset_one_outbox_event(sqlite3* conn, const std::string& event_uuid);
Status discard_outbox_event(sqlite3* conn, const std::string& event_uuid);

}  // namespace quillmor::records
