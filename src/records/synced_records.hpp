#pragma once

#include <sqlite3.h>

#include <span>
#include <string>
#include <vector>

#include "lib/error.hpp"
#include "lib/json.hpp"
#include "records/record_reader.hpp"

namespace quillmor::records {

// Records the page keeps in step with the cloud row by row (coffee profiles, cuppings): a local
// uuid, the cloud id once known, the data columns, the sync status and the three timestamps. One
// table of data columns drives the listing, the cloud upsert and the local create.

// How a stored data column is listed.
enum class ListedAs { text, integer, real, boolean };

struct SyncedColumn {
  const char* name;
  ListedAs listed_as;
  FieldKind cloud_kind;           // how a cloud row's field is read
  FieldKind local_kind;           // how the page's local input is read
  bool required = false;          // a record is not one without it; listed as never null
  bool from_cloud = true;         // false: only this machine knows it; an upsert leaves it alone
  bool true_when_absent = false;  // a boolean that an absent or null field sets to true
};

struct SyncedTable {
  const char* table;
  std::span<const SyncedColumn> columns;  // the data columns in table order
  const char* list_order;                 // the listing's ORDER BY clause
  const char* cloud_row_type;             // the reader's names: "struct CloudCuppingRow"
  const char* local_input_type;
  const char* upsert_event;  // the event a local create writes
  // The failures' phrases, in this record's own words.
  const char* list_prepare_phrase;
  const char* list_first_step_phrase;
  const char* list_row_phrase;
  const char* lookup_phrase;
  const char* update_phrase;
  const char* insert_phrase;
  const char* local_insert_phrase;
};

// The readers of a table's cloud rows (id, the cloud's data columns, created_at, updated_at,
// deleted_at) and of its local input (every data column), made once from its columns.
const RecordShape& cloud_row_shape(const SyncedTable& table);
const RecordShape& local_input_shape(const SyncedTable& table);

// The rows not deleted, in the table's order.
Result<Value> list_synced_records(sqlite3* conn, const SyncedTable& table);
// Writes the cloud's rows, matched by cloud id, in one transaction; a failing row ends the batch
// and the rows before it stay written.
Result<Value> upsert_synced_records(sqlite3* conn, const SyncedTable& table, const std::vector<RecordValues>& rows);
// A record made here, with its upsert event; answers {"local_uuid", "didadir_event_uuid"}.
Result<Value> create_local_synced_record(sqlite3* conn, const SyncedTable& table, const RecordValues& input,
                                         const std::string& payload);

}  // namespace quillmor::records
