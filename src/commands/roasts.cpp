/*
 * Connects the roast commands to the records functions: each handler reads its arguments, then
 * hands a piece of database work to a helper that supplies the connection. The insert runs under
 * with_lock, while both reads answer through answer_from_snapshot.
 */
#include "commands/roasts.hpp"

#include "commands/db_command.hpp"
#include "lib/args.hpp"
#include "records/roasts.hpp"

namespace quillmor::commands {

void register_roast_commands(CommandTable& table) {
  table.add("roasts_insert", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto local_uuid = arg<std::string>(call, "localUuid");
    auto payload = arg<std::string>(call, "payloadJson");
    return with_lock(*database, [&](sqlite3* conn) { return records::insert_roast(conn, local_uuid, payload); });
  });
  table.add("roasts_list", CommandClass::long_answer, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return answer_from_snapshot(call, *database, [](sqlite3* conn) { return records::list_roasts_text(conn); });
  });
  table.add("roasts_get", CommandClass::long_answer, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto local_uuid = arg<std::string>(call, "localUuid");
    // The uuid is copied into the work, which therefore stays valid even if it runs after this
    // handler has returned.
    return answer_from_snapshot(call, *database, [local_uuid](sqlite3* conn) { return records::get_roast(conn, local_uuid); });
  });
}

}  // namespace quillmor::commands
