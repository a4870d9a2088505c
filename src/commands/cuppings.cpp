#include "commands/cuppings.hpp"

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

constexpr const char* kScores[] = {"fragrance_aroma", "flavor",     "aftertaste", "acidity",   "body",       "balance",
                                   "uniformity",      "clean_cup",  "sweetness",  "overall",   "total_score"};

constexpr std::array<FieldSpec, 27> kCloudCuppingFields{{
    {"id", FieldKind::integer, true},
    {"roast_schedule_id", FieldKind::integer},
    {"bean_id", FieldKind::integer},
    {"cupper_user_id", FieldKind::integer},
    {"coffee_name_snapshot", FieldKind::text},
    {"cupper_name_snapshot", FieldKind::text},
    {"roast_label_snapshot", FieldKind::text},
    {"cupping_date", FieldKind::text},
    {"brew_method", FieldKind::text},
    {"fragrance_aroma", FieldKind::number},
    {"flavor", FieldKind::number},
    {"aftertaste", FieldKind::number},
    {"acidity", FieldKind::number},
    {"body", FieldKind::number},
    {"balance", FieldKind::number},
    {"uniformity", FieldKind::number},
    {"clean_cup", FieldKind::number},
    {"sweetness", FieldKind::number},
    {"overall", FieldKind::number},
    {"total_score", FieldKind::number},
    {"defect_taints", FieldKind::integer},
    {"defect_faults", FieldKind::integer},
    {"notes", FieldKind::text},
    {"flavor_descriptors", FieldKind::any_json},
    {"created_at", FieldKind::integer, true},
    {"updated_at", FieldKind::integer, true},
    {"deleted_at", FieldKind::integer},
}};
const RecordShape kCloudCuppingShape{"CloudCuppingRow", kCloudCuppingFields};
// Cloud fields 1..23 are the data columns roast_schedule_id .. flavor_descriptors without
// schedule_local_uuid, which only this machine knows.
constexpr std::size_t kCloudId = 0, kCloudDataCount = 23, kCreatedAt = 24, kUpdatedAt = 25, kDeletedAt = 26;

constexpr std::array<FieldSpec, 24> kLocalCuppingFields{{
    {"roast_schedule_id", FieldKind::integer},
    {"schedule_local_uuid", FieldKind::text},
    {"bean_id", FieldKind::integer},
    {"cupper_user_id", FieldKind::integer},
    {"coffee_name_snapshot", FieldKind::text},
    {"cupper_name_snapshot", FieldKind::text},
    {"roast_label_snapshot", FieldKind::text},
    {"cupping_date", FieldKind::text},
    {"brew_method", FieldKind::text},
    {"fragrance_aroma", FieldKind::number},
    {"flavor", FieldKind::number},
    {"aftertaste", FieldKind::number},
    {"acidity", FieldKind::number},
    {"body", FieldKind::number},
    {"balance", FieldKind::number},
    {"uniformity", FieldKind::number},
    {"clean_cup", FieldKind::number},
    {"sweetness", FieldKind::number},
    {"overall", FieldKind::number},
    {"total_score", FieldKind::number},
    {"defect_taints", FieldKind::integer},
    {"defect_faults", FieldKind::integer},
    {"notes", FieldKind::text},
    {"flavor_descriptors", FieldKind::text},
}};
const RecordShape kLocalCuppingShape{"LocalCupping", kLocalCuppingFields};

// The data columns a cloud row carries, in the order of its fields 1..23.
constexpr const char* kCloudDataColumns =
    "roast_schedule_id, bean_id, cupper_user_id, coffee_name_snapshot, cupper_name_snapshot, roast_label_snapshot, "
    "cupping_date, brew_method, fragrance_aroma, flavor, aftertaste, acidity, body, balance, uniformity, clean_cup, "
    "sweetness, overall, total_score, defect_taints, defect_faults, notes, flavor_descriptors";
constexpr const char* kLocalDataColumns =
    "roast_schedule_id, schedule_local_uuid, bean_id, cupper_user_id, coffee_name_snapshot, cupper_name_snapshot, "
    "roast_label_snapshot, cupping_date, brew_method, fragrance_aroma, flavor, aftertaste, acidity, body, balance, "
    "uniformity, clean_cup, sweetness, overall, total_score, defect_taints, defect_faults, notes, flavor_descriptors";

std::string placeholders(int first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += "?" + std::to_string(first + i);
  }
  return text;
}

Result<Value> list_cuppings(sqlite3* conn) {
  auto stmt = db::Statement::prepare(conn, std::string("SELECT local_uuid, id, didadir_event_uuid, ") +
                                               kLocalDataColumns +
                                               ", sync_status, created_at, updated_at, deleted_at FROM cuppings "
                                               "WHERE deleted_at IS NULL ORDER BY cupping_date DESC, id DESC");
  if (!stmt) return Error(stmt.error()).context("preparing cuppings list");
  Value cuppings = Value::array();
  while (true) {
    auto row = stmt->step();
    if (!row) return Error(row.error()).context("mapping cupping row");
    if (!*row) break;
    Value cupping = Value::object();
    RowMapper map(*stmt, cupping);
    map.text("local_uuid", 0)
        .optional_integer("id", 1)
        .optional_text("didadir_event_uuid", 2)
        .optional_integer("roast_schedule_id", 3)
        .optional_text("schedule_local_uuid", 4)
        .optional_integer("bean_id", 5)
        .optional_integer("cupper_user_id", 6)
        .optional_text("coffee_name_snapshot", 7)
        .optional_text("cupper_name_snapshot", 8)
        .optional_text("roast_label_snapshot", 9)
        .optional_text("cupping_date", 10)
        .optional_text("brew_method", 11);
    int column = 12;
    for (const char* score : kScores) map.optional_real(score, column++);
    map.optional_integer("defect_taints", 23)
        .optional_integer("defect_faults", 24)
        .optional_text("notes", 25)
        .optional_text("flavor_descriptors", 26)
        .text("sync_status", 27)
        .integer("created_at", 28)
        .integer("updated_at", 29)
        .optional_integer("deleted_at", 30);
    if (!map.ok()) return Error(map.failure()).context("mapping cupping row");
    cuppings.push_back(std::move(cupping));
  }
  return cuppings;
}

Result<Value> upsert_cuppings(sqlite3* conn, const std::vector<RecordValues>& rows) {
  if (rows.empty()) return Value(nullptr);
  auto lookup = db::Statement::prepare(conn, "SELECT local_uuid FROM cuppings WHERE id = ?1");
  if (!lookup) return Error(lookup.error()).context("looking up cupping by cloud id");
  std::string assignments;
  {
    std::string columns = kCloudDataColumns;
    int param = 2;
    std::size_t start = 0;
    while (start < columns.size()) {
      auto end = columns.find(", ", start);
      if (end == std::string::npos) end = columns.size();
      if (!assignments.empty()) assignments += ", ";
      assignments += columns.substr(start, end - start) + " = ?" + std::to_string(param++);
      start = end + 2;
    }
  }
  // ?2..?24 data, ?25 updated_at, ?26 deleted_at; schedule_local_uuid and created_at keep their values.
  auto update = db::Statement::prepare(conn, "UPDATE cuppings SET " + assignments +
                                                 ", updated_at = ?25, deleted_at = ?26, sync_status = 'synced' "
                                                 "WHERE local_uuid = ?1");
  if (!update) return Error(update.error()).context("updating cupping");
  auto insert = db::Statement::prepare(
      conn, std::string("INSERT INTO cuppings (local_uuid, id, didadir_event_uuid, schedule_local_uuid, ") +
                kCloudDataColumns + ", sync_status, created_at, updated_at, deleted_at) VALUES (?1, ?2, NULL, NULL, " +
                placeholders(3, 23) + ", 'synced', ?26, ?27, ?28)");
  if (!insert) return Error(insert.error()).context("inserting cupping");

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
    if (!found) return fail(Error(found.error()).context("looking up cupping by cloud id"));
    db::Statement& target = *found ? *update : *insert;
    const std::string local_uuid = *found ? lookup->text(0) : new_uuid_v4();
    lookup->reset();
    target.reset().bind(1, local_uuid);
    const int first_data = *found ? 2 : 3;
    for (std::size_t i = 0; i < kCloudDataCount; ++i) {
      bind_record_field(target, first_data + static_cast<int>(i), row, 1 + i, kCloudCuppingFields[1 + i].kind);
    }
    if (*found) {
      target.bind(25, *row.integer(kUpdatedAt)).bind(26, row.integer(kDeletedAt));
      if (auto s = target.run(); !s) return fail(Error(s.error()).context("updating cupping"));
    } else {
      target.bind(2, *row.integer(kCloudId))
          .bind(26, *row.integer(kCreatedAt))
          .bind(27, *row.integer(kUpdatedAt))
          .bind(28, row.integer(kDeletedAt));
      if (auto s = target.run(); !s) return fail(Error(s.error()).context("inserting cupping"));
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
        conn, std::string("INSERT INTO cuppings (local_uuid, id, didadir_event_uuid, ") + kLocalDataColumns +
                  ", sync_status, created_at, updated_at, deleted_at) VALUES (?1, NULL, ?2, " + placeholders(3, 24) +
                  ", 'pending_push', ?27, ?27, NULL)");
    if (!insert) return Error(insert.error()).context("inserting local cupping");
    insert->bind(1, local_uuid).bind(2, event_uuid);
    for (std::size_t i = 0; i < kLocalCuppingFields.size(); ++i) {
      bind_record_field(*insert, 3 + static_cast<int>(i), input, i, kLocalCuppingFields[i].kind);
    }
    insert->bind(27, now);
    if (auto s = insert->run(); !s) return Error(s.error()).context("inserting local cupping");
    if (auto s = enqueue_outbox_event(conn, event_uuid, "cupping.upsert", payload, local_uuid, now); !s) {
      return s.error();
    }
    Value answer = Value::object();
    answer["local_uuid"] = local_uuid;
    answer["didadir_event_uuid"] = event_uuid;
    return answer;
  });
}

}  // namespace

void register_cupping_commands(CommandTable& table) {
  table.add("cuppings_list", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return list_cuppings(conn); });
  });
  table.add("cuppings_upsert", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto rows = records_arg(call, "rows", kCloudCuppingShape);
    return with_lock(*database, [&](sqlite3* conn) { return upsert_cuppings(conn, rows); });
  });
  table.add("cuppings_create_local", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto input = record_arg(call, "input", kLocalCuppingShape);
    auto payload = arg<std::string>(call, "outboxPayload");
    return with_lock(*database, [&](sqlite3* conn) { return create_local(conn, input, payload); });
  });
}

}  // namespace quillmor::commands
