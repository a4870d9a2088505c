/*
 * Registers the commands that create suppliers and beans, and change beans, on this machine. Each
 * one takes its data as text, together with an outbox payload, and passes both to one records call
 * under the database lock. The data is not parsed here, so checking its content is left to the
 * records layer.
 */
#include "commands/local_changes.hpp"

#include "commands/db_command.hpp"
#include "lib/args.hpp"
#include "records/catalogue_local.hpp"

namespace quillmor::commands {

void register_catalogue_local_commands(CommandTable& table) {
  table.add("inventory_suppliers_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto data = arg<std::string>(call, "supplierData");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return records::create_local_supplier(conn, data, payload); });
  });
  table.add("inventory_beans_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto data = arg<std::string>(call, "beanData");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return records::create_local_bean(conn, data, payload); });
  });
  table.add("inventory_beans_update_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto bean_uuid = arg<std::string>(call, "beanLocalUuid");
    auto patch = arg<std::string>(call, "patchJson");
    auto payload = arg<std::string>(call, "outboxPayload");
    // The uuid, patch and payload are all strings, so swapping two of them would probably still
    // compile; keep them in the order the records function expects.
    return with_lock(*database,
                     [&](sqlite3* conn) { return records::update_local_bean(conn, bean_uuid, patch, payload); });
  });
}

}  // namespace quillmor::commands
