/*
 * Registers the catalogue commands: a list and an upsert for each mirrored table, the clock for a
 * pull, a check for local data, and the wipe. The mirror commands come from one table of names, so
 * they share the same code and differ only in the table they pass on. Lists read from a snapshot
 * and answer later, while writes and the check run under the database lock. A pull should call
 * inventory_pull_start first, then send that time with its upserts. Registration ends by adding
 * the local catalogue and lot commands.
 */
#include "commands/inventory.hpp"

#include <array>
#include <cstdint>

#include "commands/db_command.hpp"
#include "commands/local_changes.hpp"
#include "commands/record_args.hpp"
#include "lib/args.hpp"
#include "lib/clock.hpp"
#include "records/inventory.hpp"
#include "records/mirror_tables.hpp"

namespace quillmor::commands {
namespace {

struct MirrorCommands {
  const char* list_name;
  const char* upsert_name;
  records::MirrorTable table;
};

// Each row yields two commands. The array size must match the rows: a fifth row does not compile
// until the 4 is raised, and a removed row would leave null names for the loop to register.
constexpr std::array<MirrorCommands, 4> kMirrorCommands{{
    {"inventory_beans_list", "inventory_upsert_beans", records::MirrorTable::beans},
    {"inventory_suppliers_list", "inventory_upsert_suppliers", records::MirrorTable::suppliers},
    {"inventory_warehouse_locations_list", "inventory_upsert_warehouse_locations",
     records::MirrorTable::warehouse_locations},
    {"inventory_dry_inventory_list", "inventory_upsert_dry_inventory", records::MirrorTable::dry_inventory},
}};

}  // namespace

void register_inventory_commands(CommandTable& table) {
  for (const auto& commands : kMirrorCommands) {
    // Copied so that both handlers, which run long after this loop, carry their own table choice.
    const auto mirror = commands.table;
    table.add(commands.list_name, CommandClass::long_answer, [mirror](Call& call) -> Result<Value> {
      auto database = state_arg<db::Database>(call, "db");
      return answer_from_snapshot(call, *database, [mirror](sqlite3* conn) { return records::list_mirror_rows(conn, mirror); });
    });
    table.add(commands.upsert_name, CommandClass::sync, [mirror](Call& call) -> Result<Value> {
      auto database = state_arg<db::Database>(call, "db");
      auto rows = records_arg(call, "rows", records::kCloudRowShape);
      // May be absent; the empty optional is then passed on as it is, not replaced with the
      // current time.
      auto pull_started_at = optional_arg<std::int64_t>(call, "pullStartedAt");
      return with_lock(*database,
                       [&](sqlite3* conn) { return records::upsert_mirror_rows(conn, mirror, rows, pull_started_at); });
    });
  }
  // A pull asks for the core's clock before it reads the cloud and hands it back with the rows it
  // writes: changes delivered since then are newer than what it read (see upsert_mirror_rows).
  table.add("inventory_pull_start", CommandClass::sync, [](Call&) -> Result<Value> { return Value(now_ms()); });
  table.add("inventory_has_local_data", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return records::has_local_inventory_data(conn); });
  });
  table.add("inventory_truncate_all", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    // The pending events of these types survive the wipe in the same transaction (absent: none).
    auto kept = optional_arg<JsonArray>(call, "keepEventTypes");
    // Stays [] when the argument is absent. Entries that are not strings are dropped without an
    // error: ["a", 5, "b"] becomes ["a","b"], which reaches the records layer as JSON text.
    Json types = Json::array();
    if (kept) {
      for (const auto& type : kept->value) {
        if (type.is_string()) types.push_back(type);
      }
    }
    return with_lock(*database, [&](sqlite3* conn) { return records::truncate_inventory(conn, types.dump()); });
  });
  register_catalogue_local_commands(table);
  register_lot_commands(table);
}

}  // namespace quillmor::commands
