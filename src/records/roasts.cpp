/*
 * Keeps finished roasts in the roasts table and reads them back in two forms. insert_roast stores
 * the payload text whole and lifts selected keys into columns of their own, using the three key
 * helpers, which give no value when a key is absent or of another kind. list_roasts_text reads
 * only such columns and writes them directly as JSON text, while get_roast builds one record that
 * includes the payload. Both readers refer to columns by their position in the SELECT, so a query
 * and its chain of calls must change together.
 */
#include "records/roasts.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/bounded_json.hpp"
#include "lib/clock.hpp"
#include "records/listing_text.hpp"
#include "records/row_mapper.hpp"

namespace quillmor::records {
namespace {

// Only a JSON string counts: a batch_number of "42" is taken, while the bare number 42 yields no
// value.
std::optional<std::string> string_key(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Integers qualify as well, so a total_seconds of 600 is read as 600.0.
std::optional<double> number_key(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Floating point values are not converted, so 12.0 yields no value although it is whole.
std::optional<std::int64_t> integer_key(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    auto wide = it->get<std::uint64_t>();
    // A value above the int64 maximum is dropped, since casting it would produce a different,
    // negative id.
    if (wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(wide);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

Result<Value> insert_roast(sqlite3* conn, const std::string& local_uuid, const std::string& payload_json) {
  const auto now = now_ms();
  auto parsed = parse_json(payload_json);
  // Text that does not parse is refused before any statement is prepared, so nothing is stored.
  if (!parsed) return Error(parsed.error()).context("payload is not one JSON value").context("parsing roast payload JSON");
  const Json& payload = *parsed;
  // contains() has to come first, because operator[] on a const object requires the key to exist.
  // Without a meta object the null value here makes the five meta lookups below come out empty,
  // and the roast is still stored.
  const Json meta = payload.is_object() && payload.contains("meta") ? payload["meta"] : Json();
  // The display columns are taken once here so that the history list never parses a payload.
  auto stmt = db::Statement::prepare(
      conn,
      "INSERT INTO roasts (local_uuid, didadir_event_uuid, roast_schedule_id, payload, bean_name, profile_name, "
      "machine_name, operator_name, batch_number, total_seconds, green_weight_kg, roasted_weight_kg, weight_loss_pct, "
      "started_at, dropped_at, created_at, schedule_local_uuid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
      "?12, ?13, ?14, ?15, ?16, ?17) ON CONFLICT(local_uuid) DO UPDATE SET didadir_event_uuid = excluded.didadir_event_uuid, "
      "roast_schedule_id = excluded.roast_schedule_id, payload = excluded.payload, bean_name = excluded.bean_name, "
      "profile_name = excluded.profile_name, machine_name = excluded.machine_name, "
      "operator_name = excluded.operator_name, batch_number = excluded.batch_number, "
      "total_seconds = excluded.total_seconds, green_weight_kg = excluded.green_weight_kg, "
      "roasted_weight_kg = excluded.roasted_weight_kg, weight_loss_pct = excluded.weight_loss_pct, "
      "started_at = excluded.started_at, dropped_at = excluded.dropped_at, "
      "schedule_local_uuid = excluded.schedule_local_uuid");
  // On a conflict created_at is deliberately absent from the SET list above, so storing a roast
  // again replaces its contents but keeps its first creation time, and with it its place in the
  // history.
  if (!stmt) return Error(stmt.error()).context("inserting roast");
  // Parameter numbers follow the INSERT's column order. Parameters 5 to 9 are looked up in meta,
  // the other lifted keys at the payload's top level.
  stmt->bind(1, local_uuid)
      .bind(2, string_key(payload, "didadir_event_uuid"))
      .bind(3, integer_key(payload, "roast_schedule_id"))
      .bind(4, payload_json)
      .bind(5, string_key(meta, "bean_name"))
      .bind(6, string_key(meta, "profile_name"))
      .bind(7, string_key(meta, "machine_name"))
      .bind(8, string_key(meta, "operator_name"))
      .bind(9, string_key(meta, "batch_number"))
      .bind(10, number_key(payload, "total_seconds"))
      .bind(11, number_key(payload, "green_weight_kg"))
      .bind(12, number_key(payload, "roasted_weight_kg"))
      .bind(13, number_key(payload, "weight_loss_pct"))
      .bind(14, string_key(payload, "started_at"))
      .bind(15, string_key(payload, "dropped_at"))
      .bind(16, now)
      // A roast of a schedule made here before the cloud knew it names that schedule by its uuid,
      // so the history can still tell that the roast and the schedule row are one batch.
      .bind(17, string_key(payload, "didadir_local_schedule_uuid"));
  if (auto s = stmt->run(); !s) return Error(s.error()).context("inserting roast");
  return Value(nullptr);
}

Result<std::string> list_roasts_text(sqlite3* conn) {
  // The columns the history's rows are made of, and no others: the listing is read, sent and
  // parsed for every roast ever stored each time the history opens.
  auto stmt =
      db::Statement::prepare(conn,
                             "SELECT local_uuid, roast_schedule_id, bean_name, profile_name, machine_name, "
                             "operator_name, batch_number, total_seconds, green_weight_kg, roasted_weight_kg, "
                             "weight_loss_pct, started_at, created_at, schedule_local_uuid FROM roasts "
                             "ORDER BY created_at DESC");
  if (!stmt) return stmt.error();
  ListingText roasts(expected_rows(conn, "SELECT COUNT(*) FROM roasts"));
  while (true) {
    // Two tests are needed: an empty Result is a database error, while a Result holding false
    // means the rows have run out.
    auto row = stmt->step();
    if (!row) return row.error();
    if (!*row) break;
    // The writer opens the row's object on construction and finish() closes it, so each row needs
    // a fresh one.
    RowWriter write(*stmt, roasts.next_row());
    write.text("localUuid", 0)
        .optional_integer("roastScheduleId", 1)
        .optional_text("beanName", 2)
        .optional_text("profileName", 3)
        .optional_text("machineName", 4)
        .optional_text("operatorName", 5)
        .optional_text("batchNumber", 6)
        .optional_real("totalSeconds", 7)
        .optional_real("greenWeightKg", 8)
        .optional_real("roastedWeightKg", 9)
        .optional_real("weightLossPct", 10)
        .optional_text("startedAt", 11)
        .integer("createdAt", 12)
        .optional_text("scheduleLocalUuid", 13);
    // One refused column fails the whole listing. The row's text lacks that key by then, so the
    // partial listing is dropped and the column's message is returned.
    if (!write.finish()) return Error(write.failure());
  }
  return std::move(roasts).finish();
}

Result<Value> get_roast(sqlite3* conn, const std::string& local_uuid) {
  auto stmt =
      db::Statement::prepare(conn,
                             "SELECT local_uuid, didadir_event_uuid, roast_schedule_id, payload, total_seconds, "
                             "green_weight_kg, roasted_weight_kg, weight_loss_pct, started_at, dropped_at, "
                             "created_at FROM roasts WHERE local_uuid = ?1");
  if (!stmt) return stmt.error();
  auto row = stmt->bind(1, local_uuid).step();
  if (!row) return row.error();
  // An unknown uuid is a success with a null value, which callers must tell apart from an error.
  if (!*row) return Value(nullptr);
  Value detail = Value::object();
  RowMapper map(*stmt, detail);
  // The payload is handed out as its stored text inside a JSON string, not as a nested object, so
  // the receiver parses it.
  map.text("localUuid", 0)
      .optional_text("didadirEventUuid", 1)
      .optional_integer("roastScheduleId", 2)
      .text("payload", 3)
      .optional_real("totalSeconds", 4)
      .optional_real("greenWeightKg", 5)
      .optional_real("roastedWeightKg", 6)
      .optional_real("weightLossPct", 7)
      .optional_text("startedAt", 8)
      .optional_text("droppedAt", 9)
      .integer("createdAt", 10);
  // The chain runs to its end even after a refusal, so this check is what keeps a record with
  // missing keys from being returned.
  if (!map.ok()) return Error(map.failure());
  return detail;
}

}  // namespace quillmor::records
