/*
 * Exposes the local schedule steps as commands, leaving the rules of each step to the records
 * functions. A handler first reads its arguments and only then enters with_lock, so argument
 * reading takes no time under the lock. The unsynced listing goes through answer_from_snapshot
 * instead. The four status changes share one handler body, registered in a loop over a table.
 */
#include "commands/schedules.hpp"

#include <array>
#include <optional>
#include <vector>

#include "commands/db_command.hpp"
#include "commands/record_args.hpp"
#include "lib/args.hpp"
#include "records/schedules.hpp"

namespace quillmor::commands {
namespace {

struct StatusMarkCommand {
  const char* command;
  records::ScheduleMark mark;
};
// One row per status command; the loop in register_schedule_commands turns each into a handler. A
// further row also needs the array size raised.
constexpr std::array<StatusMarkCommand, 4> kStatusMarks{{
    {"schedules_mark_completed_local", records::ScheduleMark::completed},
    {"schedules_mark_roasted_local", records::ScheduleMark::roasted},
    {"schedules_mark_active_local", records::ScheduleMark::active},
    {"schedules_mark_planned_local", records::ScheduleMark::planned},
}};

}  // namespace

void register_schedule_commands(CommandTable& table) {
  table.add("schedules_list_unsynced", CommandClass::long_answer, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return answer_from_snapshot(call, *database, [](sqlite3* conn) { return records::list_unsynced_schedules(conn); });
  });
  table.add("schedules_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto input = record_arg(call, "input", records::kCreateScheduleInputShape);
    auto payload = arg<std::string>(call, "outboxPayload");
    std::optional<std::vector<records::RecordValues>> allocations;
    // A missing "allocations" and an explicit null are treated alike: the optional stays empty and
    // the records function receives a null pointer. Any other value has to pass the allocation
    // shape.
    if (auto it = call.args.find("allocations"); it != call.args.end() && !it->is_null()) {
      allocations = records_arg(call, "allocations", records::kScheduleAllocationShape);
    }
    // Capturing by reference and passing a pointer into `allocations` works because with_lock
    // hands back the work's result, so the work is done before these locals go away.
    return with_lock(*database, [&](sqlite3* conn) {
      return records::create_local_schedule(conn, input, allocations ? &*allocations : nullptr, payload);
    });
  });
  table.add("schedules_mark_weighed_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto n = arg<std::int64_t>(call, "scheduleLocalNum");
    auto kg = arg<double>(call, "actualGreenKg");
    return with_lock(*database, [&](sqlite3* conn) { return records::weigh_out_local_schedule(conn, n, kg); });
  });
  table.add("schedules_weigh_in_roasted_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto n = arg<std::int64_t>(call, "scheduleLocalNum");
    auto kg = arg<double>(call, "roastedWeightKg");
    return with_lock(*database, [&](sqlite3* conn) { return records::weigh_in_roasted_local_schedule(conn, n, kg); });
  });
  table.add("schedules_cancel_release_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto n = arg<std::int64_t>(call, "scheduleLocalNum");
    return with_lock(*database, [&](sqlite3* conn) { return records::cancel_local_schedule(conn, n); });
  });
  for (const auto& mark : kStatusMarks) {
    // The row is copied into the handler, so each registered command keeps its own mark after the
    // loop has moved on.
    table.add(mark.command, CommandClass::sync, [mark](Call& call) -> Result<Value> {
      auto database = state_arg<db::Database>(call, "db");
      auto n = arg<std::int64_t>(call, "scheduleLocalNum");
      // Cloud schedules (and 0) have no local row to mark; the lock is not even taken.
      if (n >= 0) return Value(nullptr);
      // Only negative numbers reach this point: -3 is marked under the lock, while 0 and 12 have
      // already been answered with null, just as a command with nothing to do.
      return with_lock(*database, [&](sqlite3* conn) { return records::mark_local_schedule(conn, mark.mark, n); });
    });
  }
  table.add("schedules_find_cloud_id_by_local_uuid", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto local_uuid = arg<std::string>(call, "localUuid");
    return with_lock(*database, [&](sqlite3* conn) { return records::find_schedule_cloud_id(conn, local_uuid); });
  });
}

}  // namespace quillmor::commands
