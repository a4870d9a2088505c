/*
 * Registers the page's commands for listing, upserting and locally creating cupping records. The
 * list reads from a snapshot and answers later, while both writes check their arguments first and
 * then run under the database lock. The records layer is told which table to work on by kCuppings,
 * which also picks the expected row shape.
 */
#include "commands/cuppings.hpp"

#include <string>

#include "commands/db_command.hpp"
#include "commands/record_args.hpp"
#include "lib/args.hpp"
#include "records/cuppings.hpp"

namespace quillmor::commands {

void register_cupping_commands(CommandTable& table) {
  table.add("cuppings_list", CommandClass::long_answer, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return answer_from_snapshot(
        call, *database, [](sqlite3* conn) { return records::list_synced_records(conn, records::kCuppings); });
  });
  table.add("cuppings_upsert", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto rows = records_arg(call, "rows", records::cloud_row_shape(records::kCuppings));
    // Capturing by reference is fine here because with_lock runs the work before it returns; the
    // list's work runs later and must not do this.
    return with_lock(*database,
                     [&](sqlite3* conn) { return records::upsert_synced_records(conn, records::kCuppings, rows); });
  });
  table.add("cuppings_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto input = record_arg(call, "input", records::local_input_shape(records::kCuppings));
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) {
      return records::create_local_synced_record(conn, records::kCuppings, input, payload);
    });
  });
}

}  // namespace quillmor::commands
