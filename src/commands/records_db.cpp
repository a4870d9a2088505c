/*
 * Carries values across the SQLite boundary in both directions: bind_record_field puts record
 * fields into statement parameters, and RowMapper turns result columns into JSON keys. RowMapper's
 * methods chain and carry on after a bad column, so the caller has to look at ok() once the chain
 * is done. The outbox insert opens no transaction of its own and relies on the caller's.
 */
#include "commands/records_db.hpp"

#include <cmath>

namespace quillmor::commands {

Status enqueue_outbox_event(sqlite3* conn, const std::string& event_uuid, std::string_view event_type,
                            const std::string& payload, const std::optional<std::string>& local_uuid,
                            std::int64_t created_at) {
  auto stmt = db::Statement::prepare(conn,
                                     "INSERT INTO sync_outbox (event_uuid, event_type, payload, local_uuid, created_at) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!stmt) return Error(stmt.error()).context("enqueueing outbox event");
  stmt->bind(1, event_uuid).bind(2, event_type).bind(3, payload).bind(4, local_uuid).bind(5, created_at);
  if (auto s = stmt->run(); !s) return Error(s.error()).context("enqueueing outbox event");
  return {};
}

Value finite_or_null(double value) { return std::isfinite(value) ? Value(value) : Value(nullptr); }

void RowMapper::refuse(int column) {
  // Later columns of the chain may be refused too; returning here keeps the message of the first
  // one. A refused column's key is not written, so the record of a failed row is incomplete.
  if (!ok_) return;
  ok_ = false;
  // Indexed by SQLite's type codes, which run from 1 (integer) to 5 (null); the empty entry fills
  // the unused 0.
  static constexpr const char* kTypeNames[] = {"", "Integer", "Real", "Text", "Blob", "Null"};
  const int type = stmt_.column_type(column);
  failure_ = std::string("Invalid column type ") + (type >= 1 && type <= 5 ? kTypeNames[type] : "Unknown") +
             " at index: " + std::to_string(column) + ", name: " + stmt_.column_name(column);
}

void bind_record_field(db::Statement& stmt, int parameter, const RecordValues& record, std::size_t field,
                       FieldKind kind) {
  // Null has to be settled first, because each case below dereferences the field's value.
  if (record.is_null(field)) {
    stmt.bind_null(parameter);
    return;
  }
  switch (kind) {
    case FieldKind::integer:
    // Shares the integer case: a null has already left above, so only an integer remains to bind.
    case FieldKind::num_or_null: stmt.bind(parameter, *record.integer(field)); return;
    case FieldKind::number: stmt.bind(parameter, *record.number(field)); return;
    case FieldKind::text: stmt.bind(parameter, *record.text(field)); return;
    case FieldKind::boolean: stmt.bind(parameter, *record.boolean(field) ? 1 : 0); return;
    case FieldKind::any_json: stmt.bind(parameter, *record.json_text(field)); return;
  }
}

RowMapper& RowMapper::text(const char* key, int column) {
  // SQLite converts a stored number to text when asked for text, so the stored type is compared
  // before the value is fetched.
  if (stmt_.column_type(column) != SQLITE_TEXT) {
    refuse(column);
    return *this;
  }
  out_[key] = stmt_.text(column);
  return *this;
}

RowMapper& RowMapper::optional_text(const char* key, int column) {
  // text() refuses NULL, so it is caught here first and the key is still written.
  if (stmt_.is_null(column)) {
    out_[key] = nullptr;
    return *this;
  }
  return text(key, column);
}

RowMapper& RowMapper::integer(const char* key, int column) {
  if (stmt_.column_type(column) != SQLITE_INTEGER) {
    refuse(column);
    return *this;
  }
  out_[key] = stmt_.int64(column);
  return *this;
}

RowMapper& RowMapper::optional_integer(const char* key, int column) {
  if (stmt_.is_null(column)) {
    out_[key] = nullptr;
    return *this;
  }
  return integer(key, column);
}

RowMapper& RowMapper::real(const char* key, int column) {
  int type = stmt_.column_type(column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
    refuse(column);
    return *this;
  }
  out_[key] = finite_or_null(stmt_.real(column));
  return *this;
}

RowMapper& RowMapper::optional_real(const char* key, int column) {
  if (stmt_.is_null(column)) {
    out_[key] = nullptr;
    return *this;
  }
  return real(key, column);
}

RowMapper& RowMapper::boolean(const char* key, int column) {
  if (stmt_.column_type(column) != SQLITE_INTEGER) {
    refuse(column);
    return *this;
  }
  out_[key] = stmt_.int64(column) != 0;
  return *this;
}

}  // namespace quillmor::commands
