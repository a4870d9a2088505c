/*
 * Builds and runs the SQL for tables that mirror cloud records, with one column list deciding the
 * statement text, the parameter numbers and the result indexes alike. Cloud rows arrive already
 * split into fields and are updated or inserted by their cloud id; local input is inserted as
 * 'pending_push' in the same transaction as its outbox event. The field lists, the SQL lists and
 * the binding walk the columns in table order, which keeps a field, its parameter and its column
 * in step. Field lists are made once per table and shared between threads.
 */
#include "records/synced_records.hpp"

#include <map>
#include <memory>
#include <mutex>

#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "lib/uuid.hpp"
#include "records/outbox.hpp"
#include "records/row_mapper.hpp"
#include "records/transaction.hpp"

namespace quillmor::records {
namespace {

// "?first, ?first+1, ..." for `count` parameters.
std::string placeholders(int first, std::size_t count) {
  // For first 3 and count 2 this gives "?3, ?4"; the first number carries no comma before it.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += "?" + std::to_string(first + static_cast<int>(i));
  }
  return text;
}

// Keeps table order, so the column at position i here is field i + 1 of a cloud row, behind the
// id. The pointers lead into the table's own column storage and are good only as long as that is.
std::vector<const SyncedColumn*> cloud_columns(const SyncedTable& table) {
  std::vector<const SyncedColumn*> columns;
  for (const auto& column : table.columns) {
    if (column.from_cloud) columns.push_back(&column);
  }
  return columns;
}

// An empty list gives an empty text, but the statements put a comma on both sides of it, so a
// table needs at least one column here to yield valid SQL.
std::string column_list(const std::vector<const SyncedColumn*>& columns) {
  std::string text;
  for (const auto* column : columns) {
    if (!text.empty()) text += ", ";
    text += column->name;
  }
  return text;
}

std::vector<const SyncedColumn*> all_columns(const SyncedTable& table) {
  std::vector<const SyncedColumn*> columns;
  for (const auto& column : table.columns) columns.push_back(&column);
  return columns;
}

// The field lists stay beside the shapes because bind_data takes each field's kind from them.
struct Shapes {
  std::vector<FieldSpec> cloud_fields;
  std::vector<FieldSpec> local_fields;
  RecordShape cloud;
  RecordShape local;
};

// Keyed on the table's address, so a table must stay in place, unchanged, for as long as the
// program uses it. The lock covers the lookup and the building; the reference can be read after it
// is released because an entry is neither changed nor erased once made.
const Shapes& shapes_of(const SyncedTable& table) {
  static std::mutex mutex;
  static std::map<const SyncedTable*, std::unique_ptr<Shapes>> made;
  std::lock_guard lock(mutex);
  auto& shapes = made[&table];
  if (!shapes) {
    shapes = std::make_unique<Shapes>();
    // This order is what the upsert's field numbers count on: id at 0, the data from 1, then the
    // three timestamps.
    shapes->cloud_fields.push_back({"id", FieldKind::integer, true});
    for (const auto* column : cloud_columns(table)) {
      shapes->cloud_fields.push_back({column->name, column->cloud_kind, column->required});
    }
    shapes->cloud_fields.push_back({"created_at", FieldKind::integer, true});
    shapes->cloud_fields.push_back({"updated_at", FieldKind::integer, true});
    // Not required, unlike the other two timestamps: a row that is not deleted has none, and the
    // upsert then binds null.
    shapes->cloud_fields.push_back({"deleted_at", FieldKind::integer});
    for (const auto& column : table.columns) {
      shapes->local_fields.push_back({column.name, column.local_kind, column.required});
    }
    shapes->cloud = RecordShape{table.cloud_row_type, shapes->cloud_fields};
    shapes->local = RecordShape{table.local_input_type, shapes->local_fields};
  }
  return *shapes;
}

// Binds the data fields of `record` from `first_field` on to parameters from `first_param` on.
void bind_data(db::Statement& stmt, int first_param, const RecordValues& record, std::size_t first_field,
               const std::vector<const SyncedColumn*>& columns, std::span<const FieldSpec> fields) {
  // Field and parameter advance together from their own starts. The cloud insert passes parameter
  // 3 and field 1, so its third column binds field 3 to ?5; local input has no id in front and
  // starts at field 0.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto field = first_field + i;
    const int param = first_param + static_cast<int>(i);
    // An absent or null flag is stored as 1 and an explicit false as 0, so the column does not
    // receive null from here.
    if (columns[i]->true_when_absent) {
      stmt.bind(param, record.boolean(field).value_or(true) ? 1 : 0);
    } else {
      bind_record_field(stmt, param, record, field, fields[field].kind);
    }
  }
}

// `index` is the column's place in the result row, counted from 0, while bound parameters count
// from 1.
void map_column(RowMapper& map, const SyncedColumn& column, int index) {
  const bool nullable = !column.required;
  switch (column.listed_as) {
    case ListedAs::text:
      nullable ? map.optional_text(column.name, index) : map.text(column.name, index);
      return;
    case ListedAs::integer:
      nullable ? map.optional_integer(column.name, index) : map.integer(column.name, index);
      return;
    case ListedAs::real:
      nullable ? map.optional_real(column.name, index) : map.real(column.name, index);
      return;
    case ListedAs::boolean:
      // `required` makes no difference to a boolean: both cases are mapped the same way.
      map.boolean(column.name, index);
      return;
  }
}

}  // namespace

const RecordShape& cloud_row_shape(const SyncedTable& table) { return shapes_of(table).cloud; }
const RecordShape& local_input_shape(const SyncedTable& table) { return shapes_of(table).local; }

Result<Value> list_synced_records(sqlite3* conn, const SyncedTable& table) {
  auto stmt =
      db::Statement::prepare(conn, "SELECT local_uuid, id, didadir_event_uuid, " + column_list(all_columns(table)) +
                                       ", sync_status, created_at, updated_at, deleted_at FROM " + table.table +
                                       " WHERE deleted_at IS NULL ORDER BY " + table.list_order);
  if (!stmt) return Error(stmt.error()).context(table.list_prepare_phrase);
  Value records = Value::array();
  bool first = true;
  while (true) {
    auto row = stmt->step();
    // The first step is where the query starts to run, so its failure gets a phrase of its own,
    // apart from one met while reading on.
    if (!row) return Error(row.error()).context(first ? table.list_first_step_phrase : table.list_row_phrase);
    first = false;
    if (!*row) break;
    Value record = Value::object();
    RowMapper map(*stmt, record);
    map.text("local_uuid", 0).optional_integer("id", 1).optional_text("didadir_event_uuid", 2);
    // The data begins after the three fixed columns, and the loop leaves `index` on sync_status.
    // With 4 data columns they take 3 to 6, sync_status is 7 and the timestamps are 8, 9 and 10.
    int index = 3;
    for (const auto& column : table.columns) map_column(map, column, index++);
    map.text("sync_status", index)
        .integer("created_at", index + 1)
        .integer("updated_at", index + 2)
        .optional_integer("deleted_at", index + 3);
    // One row that cannot be mapped fails the whole listing; no partial array is returned.
    if (!map.ok()) return Error(map.failure()).context(table.list_row_phrase);
    records.push_back(std::move(record));
  }
  return records;
}

Result<Value> upsert_synced_records(sqlite3* conn, const SyncedTable& table, const std::vector<RecordValues>& rows) {
  if (rows.empty()) return Value(nullptr);
  const auto columns = cloud_columns(table);
  const auto& fields = shapes_of(table).cloud_fields;
  const int count = static_cast<int>(columns.size());
  // Cloud row fields: 0 id, 1..count data, then created_at, updated_at, deleted_at.
  const std::size_t created_at = columns.size() + 1, updated_at = created_at + 1, deleted_at = created_at + 2;

  auto lookup = db::Statement::prepare(conn, std::string("SELECT local_uuid FROM ") + table.table + " WHERE id = ?1");
  if (!lookup) return Error(lookup.error()).context(table.lookup_phrase);
  // ?1 local_uuid, ?2.. data, then updated_at and deleted_at; local-only columns and created_at
  // keep their values.
  std::string assignments;
  // Each assignment ends in a comma because updated_at always follows. With 4 columns the data
  // takes ?2 to ?5, updated_at ?6 and deleted_at ?7.
  for (int i = 0; i < count; ++i) {
    assignments += std::string(columns[static_cast<std::size_t>(i)]->name) + " = ?" + std::to_string(2 + i) + ", ";
  }
  auto update =
      db::Statement::prepare(conn, std::string("UPDATE ") + table.table + " SET " + assignments + "updated_at = ?" +
                                       std::to_string(2 + count) + ", deleted_at = ?" + std::to_string(3 + count) +
                                       ", sync_status = 'synced' WHERE local_uuid = ?1");
  if (!update) return Error(update.error()).context(table.update_phrase);
  // ?1 local_uuid, ?2 id, ?3.. data, then created_at, updated_at, deleted_at.
  auto insert = db::Statement::prepare(
      conn, std::string("INSERT INTO ") + table.table + " (local_uuid, id, didadir_event_uuid, " +
                column_list(columns) + ", sync_status, created_at, updated_at, deleted_at) VALUES (?1, ?2, NULL, " +
                placeholders(3, columns.size()) + ", 'synced', " + placeholders(3 + count, 3) + ")");
  if (!insert) return Error(insert.error()).context(table.insert_phrase);

  // One transaction for the batch; a failing row still keeps the rows before it.
  auto txn = db::Transaction::begin(conn);
  if (!txn) return Error(txn.error()).context("starting upsert txn");
  auto fail = [&](Error error) -> Result<Value> {
    // Some errors make SQLite roll the transaction back by itself; autocommit is then on again and
    // there is nothing to commit. The commit's own result is dropped so that the caller gets the
    // error that ended the batch.
    if (!sqlite3_get_autocommit(conn)) (void)txn->commit();
    return error;
  };
  for (const auto& row : rows) {
    // The id and both required timestamps are dereferenced unchecked, so the rows must have been
    // read with this table's cloud shape. The lookup sees earlier writes of the batch: an id that
    // comes twice is inserted first and updated the second time.
    lookup->reset().bind(1, *row.integer(0));
    auto found = lookup->step();
    if (!found) return fail(Error(found.error()).context(table.lookup_phrase));
    if (*found) {
      // Copied out before the reset, since the row's values are gone after it.
      const std::string local_uuid = lookup->text(0);
      lookup->reset();
      update->reset().bind(1, local_uuid);
      bind_data(*update, 2, row, 1, columns, fields);
      // A null deleted_at is written too, so a row marked deleted here is listed again when the
      // cloud has it as not deleted.
      update->bind(2 + count, *row.integer(updated_at)).bind(3 + count, row.integer(deleted_at));
      if (auto s = update->run(); !s) return fail(Error(s.error()).context(table.update_phrase));
    } else {
      lookup->reset();
      // A record first met in the cloud gets its local uuid here; columns the cloud does not know
      // are not named in the insert and take the table's defaults.
      insert->reset().bind(1, new_uuid_v4()).bind(2, *row.integer(0));
      bind_data(*insert, 3, row, 1, columns, fields);
      insert->bind(3 + count, *row.integer(created_at))
          .bind(4 + count, *row.integer(updated_at))
          .bind(5 + count, row.integer(deleted_at));
      if (auto s = insert->run(); !s) return fail(Error(s.error()).context(table.insert_phrase));
    }
  }
  if (auto s = txn->commit(); !s) return Error(s.error()).context("committing upsert batch");
  return Value(nullptr);
}

Result<Value> create_local_synced_record(sqlite3* conn, const SyncedTable& table, const RecordValues& input,
                                         const std::string& payload) {
  // Uuids and time are fixed before the transaction, so the row, its event and the answer all
  // carry the same values.
  const auto event_uuid = new_uuid_v4();
  const auto local_uuid = new_uuid_v4();
  const auto now = now_ms();
  const auto columns = all_columns(table);
  // One parameter serves both created_at and updated_at, so they start out equal. With 5 columns
  // the data takes ?3 to ?7 and the time is ?8.
  const int now_param = 3 + static_cast<int>(columns.size());
  return in_transaction(conn, "starting txn", "committing txn", [&]() -> Result<Value> {
    auto insert = db::Statement::prepare(
        conn, std::string("INSERT INTO ") + table.table + " (local_uuid, id, didadir_event_uuid, " +
                  column_list(columns) + ", sync_status, created_at, updated_at, deleted_at) VALUES (?1, NULL, ?2, " +
                  placeholders(3, columns.size()) + ", 'pending_push', ?" + std::to_string(now_param) + ", ?" +
                  std::to_string(now_param) + ", NULL)");
    if (!insert) return Error(insert.error()).context(table.local_insert_phrase);
    insert->bind(1, local_uuid).bind(2, event_uuid);
    bind_data(*insert, 3, input, 0, columns, shapes_of(table).local_fields);
    insert->bind(now_param, now);
    if (auto s = insert->run(); !s) return Error(s.error()).context(table.local_insert_phrase);
    // An error returned here rolls the insert back as well, so no 'pending_push' row is left
    // without its event.
    if (auto s = enqueue_outbox_event(conn, event_uuid, table.upsert_event, payload, local_uuid, now); !s) {
      return s.error();
    }
    Value answer = Value::object();
    answer["local_uuid"] = local_uuid;
    answer["didadir_event_uuid"] = event_uuid;
    return answer;
  });
}

}  // namespace quillmor::records
