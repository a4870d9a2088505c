#include "commands/coffee_profiles.hpp"

#include <array>
#include <string>
#include <vector>

#include "commands/db_command.hpp"
#include "commands/record_reader.hpp"
#include "commands/records_db.hpp"
#include "db/statement.hpp"
#include "lib/args.hpp"
#include "lib/uuid.hpp"

namespace quillmor::commands {
namespace {

constexpr std::array<FieldSpec, 18> kCloudProfileFields{{
    {"id", FieldKind::integer, true},
    {"name", FieldKind::text, true},
    {"description", FieldKind::text},
    {"is_active", FieldKind::boolean},
    {"default_green_weight", FieldKind::number},
    {"target_charge_temperature", FieldKind::number},
    {"target_drop_temperature", FieldKind::number},
    {"target_development_time_seconds", FieldKind::integer},
    {"target_first_crack_time_seconds", FieldKind::integer},
    {"target_loss_percent", FieldKind::number},
    {"target_agtron_whole", FieldKind::integer},
    {"target_agtron_ground", FieldKind::integer},
    {"compatible_roaster_ids", FieldKind::any_json},
    {"curve_points", FieldKind::any_json},
    {"machine_settings", FieldKind::any_json},
    {"created_at", FieldKind::integer, true},
    {"updated_at", FieldKind::integer, true},
    {"deleted_at", FieldKind::integer},
}};
const RecordShape kCloudProfileShape{"CloudCoffeeProfileRow", kCloudProfileFields};
// Cloud row fields 1..14 (name .. machine_settings) are the data columns in table order.
constexpr std::size_t kCloudId = 0, kFirstData = 1, kDataCount = 14, kCreatedAt = 15, kUpdatedAt = 16,
                      kDeletedAt = 17;

constexpr std::array<FieldSpec, 14> kLocalProfileFields{{
    {"name", FieldKind::text, true},
    {"description", FieldKind::text},
    {"is_active", FieldKind::boolean},
    {"default_green_weight", FieldKind::number},
    {"target_charge_temperature", FieldKind::number},
    {"target_drop_temperature", FieldKind::number},
    {"target_development_time_seconds", FieldKind::num_or_null},
    {"target_first_crack_time_seconds", FieldKind::num_or_null},
    {"target_loss_percent", FieldKind::number},
    {"target_agtron_whole", FieldKind::num_or_null},
    {"target_agtron_ground", FieldKind::num_or_null},
    {"compatible_roaster_ids", FieldKind::text},
    {"curve_points", FieldKind::text},
    {"machine_settings", FieldKind::text},
}};
const RecordShape kLocalProfileShape{"LocalCoffeeProfile", kLocalProfileFields};

constexpr const char* kDataColumns =
    "name, description, is_active, default_green_weight, target_charge_temperature, target_drop_temperature, "
    "target_development_time_seconds, target_first_crack_time_seconds, target_loss_percent, target_agtron_whole, "
    "target_agtron_ground, compatible_roaster_ids, curve_points, machine_settings";

// Binds the 14 data fields starting at `first_field` to parameters first_param.. in table order;
// an absent or null is_active means active.
void bind_profile_data(db::Statement& stmt, int first_param, const RecordValues& record, std::size_t first_field,
                       std::span<const FieldSpec> fields) {
  for (std::size_t i = 0; i < kDataCount; ++i) {
    const auto field = first_field + i;
    const int param = first_param + static_cast<int>(i);
    if (fields[field].kind == FieldKind::boolean) {
      stmt.bind(param, record.boolean(field).value_or(true) ? 1 : 0);
    } else {
      bind_record_field(stmt, param, record, field, fields[field].kind);
    }
  }
}

Result<Value> list_profiles(sqlite3* conn) {
  auto stmt = db::Statement::prepare(
      conn, std::string("SELECT local_uuid, id, didadir_event_uuid, ") + kDataColumns +
                ", sync_status, created_at, updated_at, deleted_at FROM coffee_profiles WHERE deleted_at IS NULL "
                "ORDER BY name COLLATE NOCASE");
  if (!stmt) return Error(stmt.error()).context("preparing coffee_profiles list");
  Value profiles = Value::array();
  bool first = true;
  while (true) {
    auto row = stmt->step();
    if (!row) return Error(row.error()).context(first ? "running coffee_profiles list" : "mapping coffee_profile row");
    first = false;
    if (!*row) break;
    Value profile = Value::object();
    RowMapper map(*stmt, profile);
    map.text("local_uuid", 0)
        .optional_integer("id", 1)
        .optional_text("didadir_event_uuid", 2)
        .text("name", 3)
        .optional_text("description", 4)
        .boolean("is_active", 5)
        .optional_real("default_green_weight", 6)
        .optional_real("target_charge_temperature", 7)
        .optional_real("target_drop_temperature", 8)
        .optional_integer("target_development_time_seconds", 9)
        .optional_integer("target_first_crack_time_seconds", 10)
        .optional_real("target_loss_percent", 11)
        .optional_integer("target_agtron_whole", 12)
        .optional_integer("target_agtron_ground", 13)
        .optional_text("compatible_roaster_ids", 14)
        .optional_text("curve_points", 15)
        .optional_text("machine_settings", 16)
        .text("sync_status", 17)
        .integer("created_at", 18)
        .integer("updated_at", 19)
        .optional_integer("deleted_at", 20);
    if (!map.ok()) return Error(map.failure()).context("mapping coffee_profile row");
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

Result<Value> upsert_profiles(sqlite3* conn, const std::vector<RecordValues>& rows) {
  if (rows.empty()) return Value(nullptr);
  auto lookup = db::Statement::prepare(conn, "SELECT local_uuid FROM coffee_profiles WHERE id = ?1");
  if (!lookup) return Error(lookup.error()).context("looking up profile by cloud id");
  auto update = db::Statement::prepare(
      conn,
      "UPDATE coffee_profiles SET name = ?2, description = ?3, is_active = ?4, default_green_weight = ?5, "
      "target_charge_temperature = ?6, target_drop_temperature = ?7, target_development_time_seconds = ?8, "
      "target_first_crack_time_seconds = ?9, target_loss_percent = ?10, target_agtron_whole = ?11, "
      "target_agtron_ground = ?12, compatible_roaster_ids = ?13, curve_points = ?14, machine_settings = ?15, "
      "updated_at = ?16, deleted_at = ?17, sync_status = 'synced' WHERE local_uuid = ?1");
  if (!update) return Error(update.error()).context("updating coffee profile");
  auto insert = db::Statement::prepare(
      conn, std::string("INSERT INTO coffee_profiles (local_uuid, id, didadir_event_uuid, ") + kDataColumns +
                ", sync_status, created_at, updated_at, deleted_at) VALUES (?1, ?2, NULL, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                "?10, ?11, ?12, ?13, ?14, ?15, ?16, 'synced', ?17, ?18, ?19)");
  if (!insert) return Error(insert.error()).context("inserting coffee profile");

  // One transaction for the batch; a failing row still keeps the rows before it.
  auto txn = db::Transaction::begin(conn);
  if (!txn) return Error(txn.error()).context("starting upsert txn");
  auto fail = [&](Error error) -> Result<Value> {
    if (!sqlite3_get_autocommit(conn)) (void)txn->commit();
    return error;
  };
  for (const auto& row : rows) {
    lookup->reset().bind(1, *row.integer(kCloudId));
    auto found = lookup->step();
    if (!found) return fail(Error(found.error()).context("looking up profile by cloud id"));
    if (*found) {
      const std::string local_uuid = lookup->text(0);
      lookup->reset();
      update->reset().bind(1, local_uuid);
      bind_profile_data(*update, 2, row, kFirstData, kCloudProfileFields);
      update->bind(16, *row.integer(kUpdatedAt)).bind(17, row.integer(kDeletedAt));
      if (auto s = update->run(); !s) return fail(Error(s.error()).context("updating coffee profile"));
    } else {
      lookup->reset();
      insert->reset().bind(1, new_uuid_v4()).bind(2, *row.integer(kCloudId));
      bind_profile_data(*insert, 3, row, kFirstData, kCloudProfileFields);
      insert->bind(17, *row.integer(kCreatedAt)).bind(18, *row.integer(kUpdatedAt)).bind(19, row.integer(kDeletedAt));
      if (auto s = insert->run(); !s) return fail(Error(s.error()).context("inserting coffee profile"));
    }
  }
  if (auto s = txn->commit(); !s) return Error(s.error()).context("committing upsert batch");
  return Value(nullptr);
}

Result<Value> create_local(sqlite3* conn, const RecordValues& input, const std::string& payload) {
  const auto event_uuid = new_uuid_v4();
  const auto local_uuid = new_uuid_v4();
  const auto now = db::now_ms();
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    auto insert = db::Statement::prepare(
        conn, std::string("INSERT INTO coffee_profiles (local_uuid, id, didadir_event_uuid, ") + kDataColumns +
                  ", sync_status, created_at, updated_at, deleted_at) VALUES (?1, NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                  "?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, 'pending_push', ?17, ?17, NULL)");
    if (!insert) return Error(insert.error()).context("inserting local coffee profile");
    insert->bind(1, local_uuid).bind(2, event_uuid);
    bind_profile_data(*insert, 3, input, 0, kLocalProfileFields);
    insert->bind(17, now);
    if (auto s = insert->run(); !s) return Error(s.error()).context("inserting local coffee profile");
    if (auto s = enqueue_outbox_event(conn, event_uuid, "coffee_profile.upsert", payload, local_uuid, now); !s) {
      return s.error();
    }
    Value answer = Value::object();
    answer["local_uuid"] = local_uuid;
    answer["didadir_event_uuid"] = event_uuid;
    return answer;
  });
}

}  // namespace

void register_coffee_profile_commands(CommandTable& table) {
  table.add("coffee_profiles_list", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return list_profiles(conn); });
  });
  table.add("coffee_profiles_upsert", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto rows = records_arg(call, "rows", kCloudProfileShape);
    return with_lock(*database, [&](sqlite3* conn) { return upsert_profiles(conn, rows); });
  });
  table.add("coffee_profiles_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto input = record_arg(call, "input", kLocalProfileShape);
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return create_local(conn, input, payload); });
  });
}

}  // namespace quillmor::commands
