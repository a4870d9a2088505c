#include "records/mirror_tables.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "records/row_mapper.hpp"
#include "db/statement.hpp"
#include "lib/bounded_json.hpp"
#include "lib/logging.hpp"
#include "lib/uuid.hpp"

namespace quillmor::records {
namespace {

constexpr std::array<FieldSpec, 5> kCloudRowFields{{
    {"id", FieldKind::integer, true},
    {"data", FieldKind::text, true},
    {"created_at", FieldKind::integer, true},
    {"updated_at", FieldKind::integer, true},
    {"deleted_at", FieldKind::integer, false},
}};
enum CloudRowField { kId, kData, kCreatedAt, kUpdatedAt, kDeletedAt };

struct MirrorSql {
  const char* list;
  const char* lookup;
  const char* update;
  const char* insert;
};

// A pulled row never overrides a row whose local change has not reached the cloud yet: the cloud's
// copy predates that change (a lot deleted here would come back, an edit would be undone); the
// next pull after the change is delivered brings the row in step. Nor does it override a row whose
// change reached the cloud after the pull began reading (?5, the core's clock then): the answer may
// have been read before the cloud applied it, and a delete brought back that way would stay, since
// no later answer names the record again. A pull without that time is held back by pending events only.
#define QUILLMOR_MIRROR_SQL(table)                                                                            \
  MirrorSql {                                                                                                 \
    "SELECT local_uuid, id, data, sync_status, created_at, updated_at, deleted_at FROM " table                \
    " WHERE deleted_at IS NULL ORDER BY created_at DESC",                                                     \
        "SELECT local_uuid FROM " table " WHERE id = ?1",                                                     \
        "UPDATE " table " SET data = ?2, sync_status = 'synced', updated_at = ?3, deleted_at = ?4 "           \
        "WHERE local_uuid = ?1 AND NOT EXISTS (SELECT 1 FROM sync_outbox WHERE sync_outbox.local_uuid = ?1 "  \
        "AND (completed_at IS NULL OR completed_at >= ?5))",                                                                          \
        "INSERT INTO " table " (local_uuid, id, data, sync_status, created_at, updated_at, deleted_at) "      \
        "VALUES (?1, ?2, ?3, 'synced', ?4, ?5, ?6)"                                                           \
  }

const MirrorSql& sql_for(MirrorTable table) {
  static const MirrorSql beans = QUILLMOR_MIRROR_SQL("beans");
  static const MirrorSql suppliers = QUILLMOR_MIRROR_SQL("suppliers");
  static const MirrorSql locations = QUILLMOR_MIRROR_SQL("warehouse_locations");
  static const MirrorSql lots = QUILLMOR_MIRROR_SQL("dry_inventory");
  switch (table) {
    case MirrorTable::beans: return beans;
    case MirrorTable::suppliers: return suppliers;
    case MirrorTable::warehouse_locations: return locations;
    case MirrorTable::dry_inventory: return lots;
  }
  return beans;
}

#undef QUILLMOR_MIRROR_SQL

struct UpsertStatements {
  db::Statement lookup;
  db::Statement update;
  db::Statement insert;
};

Status upsert_mirror_row(UpsertStatements& sql, const RecordValues& row, std::optional<std::int64_t> pull_started_at) {
  const auto cloud_id = *row.integer(kId);
  sql.lookup.reset().bind(1, cloud_id);
  auto found = sql.lookup.step();
  if (!found) return Error(found.error()).context("looking up existing row by cloud id");
  if (*found) {
    const std::string local_uuid = sql.lookup.text(0);
    sql.lookup.reset();
    sql.update.reset()
        .bind(1, local_uuid)
        .bind(2, *row.text(kData))
        .bind(3, *row.integer(kUpdatedAt))
        .bind(4, row.integer(kDeletedAt))
        .bind(5, pull_started_at);
    if (auto s = sql.update.run(); !s) return Error(s.error()).context("updating mirrored row");
    return {};
  }
  sql.lookup.reset();
  sql.insert.reset()
      .bind(1, new_uuid_v4())
      .bind(2, cloud_id)
      .bind(3, *row.text(kData))
      .bind(4, *row.integer(kCreatedAt))
      .bind(5, *row.integer(kUpdatedAt))
      .bind(6, row.integer(kDeletedAt));
  if (auto s = sql.insert.run(); !s) return Error(s.error()).context("inserting mirrored row");
  return {};
}

}  // namespace

const RecordShape kCloudRowShape{"CloudRow", kCloudRowFields};

Result<Value> list_mirror_rows(sqlite3* conn, MirrorTable table) {
  auto stmt = db::Statement::prepare(conn, sql_for(table).list);
  if (!stmt) return Error(stmt.error()).context("preparing list query");
  Value rows = Value::array();
  while (true) {
    auto row = stmt->step();
    if (!row) return Error(row.error()).context("running list query");
    if (!*row) break;
    Value mirror = Value::object();
    RowMapper map(*stmt, mirror);
    map.text("local_uuid", 0)
        .optional_integer("id", 1)
        .text("data", 2)
        .text("sync_status", 3)
        .integer("created_at", 4)
        .integer("updated_at", 5)
        .optional_integer("deleted_at", 6);
    if (!map.ok()) return Error("stored value of an unexpected type").context("mapping row");
    rows.push_back(std::move(mirror));
  }
  return rows;
}

Result<Value> upsert_mirror_rows(sqlite3* conn, MirrorTable table, const std::vector<RecordValues>& rows,
                                 std::optional<std::int64_t> pull_started_at) {
  if (rows.empty()) return Value(nullptr);
  const auto& text = sql_for(table);
  auto lookup = db::Statement::prepare(conn, text.lookup);
  if (!lookup) return Error(lookup.error()).context("looking up existing row by cloud id");
  auto update = db::Statement::prepare(conn, text.update);
  if (!update) return Error(update.error()).context("updating mirrored row");
  auto insert = db::Statement::prepare(conn, text.insert);
  if (!insert) return Error(insert.error()).context("inserting mirrored row");
  UpsertStatements sql{std::move(*lookup), std::move(*update), std::move(*insert)};

  // One transaction carries the batch so a pull of thousands of rows is one write, not thousands.
  // A failing row still keeps the rows before it: they are committed before the error is answered.
  auto txn = db::Transaction::begin(conn);
  if (!txn) return Error(txn.error()).context("starting upsert txn");
  for (const auto& row : rows) {
    // Every later change of the row (a lot's status, a depletion) reads this text back; one nested
    // past what readers accept would be stored and then stuck for good. It is left out, and the
    // rest of the pull is kept: one bad cloud row must not stop every other row from arriving.
    if (json_nesting_depth(*row.text(kData)) > kMaxJsonDepth) {
      log::warn(log::kDb, "left out a cloud row whose data is nested too deep",
                {{"cloud_id", std::to_string(*row.integer(kId))}, {"problem", json_depth_problem()}});
      continue;
    }
    if (auto s = upsert_mirror_row(sql, row, pull_started_at); !s) {
      if (!sqlite3_get_autocommit(conn)) (void)txn->commit();
      return s.error();
    }
  }
  if (auto s = txn->commit(); !s) return Error(s.error()).context("committing upsert batch");
  return Value(nullptr);
}

}  // namespace quillmor::records
