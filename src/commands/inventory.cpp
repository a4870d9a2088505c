#include "commands/inventory.hpp"

#include <array>

#include "commands/db_command.hpp"
#include "commands/local_changes.hpp"
#include "commands/mirror_tables.hpp"
#include "commands/records_db.hpp"
#include "db/statement.hpp"
#include "lib/args.hpp"

namespace quillmor::commands {
namespace {

struct MirrorCommands {
  const char* list_name;
  const char* upsert_name;
  MirrorTable table;
};

constexpr std::array<MirrorCommands, 4> kMirrorCommands{{
    {"inventory_beans_list", "inventory_upsert_beans", MirrorTable::beans},
    {"inventory_suppliers_list", "inventory_upsert_suppliers", MirrorTable::suppliers},
    {"inventory_warehouse_locations_list", "inventory_upsert_warehouse_locations", MirrorTable::warehouse_locations},
    {"inventory_dry_inventory_list", "inventory_upsert_dry_inventory", MirrorTable::dry_inventory},
}};

Result<Value> has_local_data(sqlite3* conn) {
  auto stmt = db::Statement::prepare(conn,
                                     "SELECT (SELECT COUNT(*) FROM beans WHERE sync_status = 'local_only') + "
                                     "(SELECT COUNT(*) FROM dry_inventory WHERE sync_status = 'local_only') + "
                                     "(SELECT COUNT(*) FROM sync_outbox WHERE completed_at IS NULL)");
  if (!stmt) return Error(stmt.error()).context("counting local-only rows");
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("counting local-only rows");
  return Value(*row && stmt->int64(0) > 0);
}

constexpr std::array<const char*, 8> kWipeStatements{
    "DELETE FROM beans",          "DELETE FROM suppliers",           "DELETE FROM warehouse_locations",
    "DELETE FROM dry_inventory",  "DELETE FROM bean_purchases",      "DELETE FROM inventory_transactions",
    "DELETE FROM sync_outbox",    "DELETE FROM schedules",
};

Result<Value> truncate_all(sqlite3* conn) {
  return in_transaction(conn, "starting wipe txn", "committing wipe", [&]() -> Result<Value> {
    for (const char* sql : kWipeStatements) {
      if (auto s = db::exec(conn, sql); !s) return Error(s.error()).context("clearing table");
    }
    return Value(nullptr);
  });
}

}  // namespace

void register_inventory_commands(CommandTable& table) {
  for (const auto& commands : kMirrorCommands) {
    const auto mirror = commands.table;
    table.add(commands.list_name, CommandClass::sync, [mirror](Call& call) -> Result<Value> {
      auto database = state_arg<db::Database>(call, "db");
      return with_lock(*database, [&](sqlite3* conn) { return list_mirror_rows(conn, mirror); });
    });
    table.add(commands.upsert_name, CommandClass::sync, [mirror](Call& call) -> Result<Value> {
      auto database = state_arg<db::Database>(call, "db");
      auto rows = records_arg(call, "rows", kCloudRowShape);
      return with_lock(*database, [&](sqlite3* conn) { return upsert_mirror_rows(conn, mirror, rows); });
    });
  }
  table.add("inventory_has_local_data", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return has_local_data(conn); });
  });
  table.add("inventory_truncate_all", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return truncate_all(conn); });
  });
  register_catalogue_local_commands(table);
  register_lot_commands(table);
}

}  // namespace quillmor::commands
