/*
 * Offers coffee profiles to the page through the shared synced-record functions, with
 * kCoffeeProfiles telling them which kind of record to handle. Listing reads from a snapshot; both
 * writes hold the database lock.
 */
#include "commands/coffee_profiles.hpp"

#include <string>

#include "commands/db_command.hpp"
#include "commands/record_args.hpp"
#include "lib/args.hpp"
#include "records/coffee_profiles.hpp"

namespace quillmor::commands {

void register_coffee_profile_commands(CommandTable& table) {
  table.add("coffee_profiles_list", CommandClass::long_answer, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return answer_from_snapshot(
        call, *database, [](sqlite3* conn) { return records::list_synced_records(conn, records::kCoffeeProfiles); });
  });
  table.add("coffee_profiles_upsert", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    // Rows are read against the cloud row shape, unlike the local input shape used for creating,
    // and before the lock is taken.
    auto rows = records_arg(call, "rows", records::cloud_row_shape(records::kCoffeeProfiles));
    return with_lock(
        *database, [&](sqlite3* conn) { return records::upsert_synced_records(conn, records::kCoffeeProfiles, rows); });
  });
  table.add("coffee_profiles_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto input = record_arg(call, "input", records::local_input_shape(records::kCoffeeProfiles));
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) {
      // The outbox payload goes along with the input, so one call receives both the new record and
      // its event text.
      return records::create_local_synced_record(conn, records::kCoffeeProfiles, input, payload);
    });
  });
}

}  // namespace quillmor::commands
