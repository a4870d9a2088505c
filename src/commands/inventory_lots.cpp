/*
 * Registers the commands for green-lot work done on this machine: receiving, changing, writing
 * off, depleting, setting a status, deleting, discarding and looking up a cloud id. Each handler
 * reads its arguments first and then makes a single records call under the database lock, whose
 * result is the answer. Lots are named by their local uuid, except on receipt, where the lot's
 * data is sent instead. Some commands also take an outbox payload, and the others pass none to the
 * records layer.
 */
#include "commands/local_changes.hpp"

#include "commands/db_command.hpp"
#include "lib/args.hpp"
#include "records/lots.hpp"

namespace quillmor::commands {

void register_lot_commands(CommandTable& table) {
  table.add("inventory_receive_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_data = arg<std::string>(call, "lotData");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return records::receive_local_lot(conn, lot_data, payload); });
  });
  table.add("inventory_lot_update_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    auto patch = arg<std::string>(call, "patchJson");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database,
                     [&](sqlite3* conn) { return records::update_local_lot(conn, lot_uuid, patch, payload); });
  });
  table.add("inventory_lot_writeoff_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    // The number goes on exactly as the page sent it; no sign or range check is made here, so any
    // limit has to be kept by the records layer.
    auto grams = arg<double>(call, "weightGrams");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database,
                     [&](sqlite3* conn) { return records::write_off_local_lot(conn, lot_uuid, grams, payload); });
  });
  table.add("inventory_lot_deplete_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    auto grams = arg<double>(call, "weightGrams");
    // Takes the same uuid and grams as the write-off but no outbox payload, so the two commands
    // cannot be swapped for each other.
    return with_lock(*database, [&](sqlite3* conn) { return records::deplete_local_lot(conn, lot_uuid, grams); });
  });
  table.add("inventory_lot_set_status_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    // Optional, so a call without a status is valid; the records layer receives the empty optional
    // and not an empty string.
    auto status = optional_arg<std::string>(call, "status");
    return with_lock(*database, [&](sqlite3* conn) { return records::set_local_lot_status(conn, lot_uuid, status); });
  });
  table.add("inventory_lot_delete_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return records::delete_local_lot(conn, lot_uuid, payload); });
  });
  table.add("inventory_lot_discard_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    // Unlike the delete command above, this one has no outbox payload to pass on.
    return with_lock(*database, [&](sqlite3* conn) { return records::discard_local_lot(conn, lot_uuid); });
  });
  table.add("inventory_lot_find_cloud_id_by_local_uuid", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto lot_uuid = arg<std::string>(call, "lotLocalUuid");
    // Runs under the lock and answers directly, instead of going through a snapshot as the
    // catalogue lists do.
    return with_lock(*database, [&](sqlite3* conn) { return records::find_local_lot_cloud_id(conn, lot_uuid); });
  });
}

}  // namespace quillmor::commands
