#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/error.hpp"
#include "lib/json.hpp"
#include "records/record_reader.hpp"

namespace quillmor::records {

// Roast schedules made on this machine carry a negative local number until the cloud knows them;
// positive numbers are cloud schedules, which have no local row.

// The page's input of schedules_create_local.
extern const RecordShape kCreateScheduleInputShape;
// One lot's share of a schedule's green coffee: a roast blended from several lots reserves each
// share from its own lot, so every lot's balance shows what is really promised from it.
extern const RecordShape kScheduleAllocationShape;

// The schedules the cloud has no id for yet, oldest first, as LocalScheduleRow records.
Result<Value> list_unsynced_schedules(sqlite3* conn);
// A new local schedule; reserves its green coffee from the lot named in the input, or from each
// allocated lot its share when allocations are given, and writes the "schedule.create" event.
// Answers {"schedule", "event_uuid"}.
Result<Value> create_local_schedule(sqlite3* conn, const RecordValues& input,
                                    const std::vector<RecordValues>* allocations, const std::string& payload);
Result<Value> weigh_out_local_schedule(sqlite3* conn, std::int64_t local_num, double green_kg);
Result<Value> weigh_in_roasted_local_schedule(sqlite3* conn, std::int64_t local_num, double roasted_kg);
// Cancels the schedule and gives back its reserved green coffee, at most once.
Result<Value> cancel_local_schedule(sqlite3* conn, std::int64_t local_num);
// The cloud id of the schedule with this local uuid, or null.
Result<Value> find_schedule_cloud_id(sqlite3* conn, const std::string& local_uuid);

enum class ScheduleMark { completed, roasted, active, planned };
// Sets a local schedule's roast status.
Result<Value> mark_local_schedule(sqlite3* conn, ScheduleMark mark, std::int64_t local_num);

}  // namespace quillmor::records
