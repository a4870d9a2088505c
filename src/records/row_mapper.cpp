/*
 * Moves values between SQLite columns and JSON records without letting a stored kind pass as
 * another. RowMapper's methods test the column's kind, then either set the key or call refuse, and
 * they return the mapper so calls can be chained; the caller checks ok() at the end. RowWriter
 * shares the failure wording through column_type_failure, and bind_record_field covers the
 * opposite direction, from a read record to statement parameters.
 */
#include "records/row_mapper.hpp"

#include <cmath>
#include <cstring>


namespace quillmor::records {

// JSON has no notation for infinity or NaN.
Value finite_or_null(double value) { return std::isfinite(value) ? Value(value) : Value(nullptr); }

std::string column_type_failure(const db::Statement& stmt, int column) {
  static constexpr const char* kTypeNames[] = {"", "Integer", "Real", "Text", "Blob", "Null"};
  const int type = stmt.column_type(column);
  // SQLite numbers its kinds from 1 (integer) to 5 (null), so slot 0 is filler and the range test
  // guards the lookup.
  return std::string("Invalid column type ") + (type >= 1 && type <= 5 ? kTypeNames[type] : "Unknown") +
         " at index: " + std::to_string(column) + ", name: " + stmt.column_name(column);
}

void RowMapper::refuse(int column) {
  // Later refusals are ignored, so the message names the first bad column.
  if (!ok_) return;
  ok_ = false;
  failure_ = column_type_failure(stmt_, column);
}

void bind_record_field(db::Statement& stmt, int parameter, const RecordValues& record, std::size_t field,
                       FieldKind kind) {
  // Must precede the switch: the accessors return empty optionals for null, and the cases
  // dereference them unchecked.
  if (record.is_null(field)) {
    stmt.bind_null(parameter);
    return;
  }
  switch (kind) {
    case FieldKind::integer:
    case FieldKind::num_or_null: stmt.bind(parameter, *record.integer(field)); return;
    case FieldKind::number: stmt.bind(parameter, *record.number(field)); return;
    case FieldKind::text: stmt.bind(parameter, *record.text(field)); return;
    case FieldKind::boolean: stmt.bind(parameter, *record.boolean(field) ? 1 : 0); return;
    case FieldKind::any_json: stmt.bind(parameter, *record.json_text(field)); return;
  }
}

RowMapper& RowMapper::text(const char* key, int column) {
  if (stmt_.column_type(column) != SQLITE_TEXT) {
    refuse(column);
    return *this;
  }
  out_[key] = stmt_.text(column);
  return *this;
}

RowMapper& RowMapper::optional_text(const char* key, int column) {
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
  // An integer 5 is accepted and read as 5.0; text such as "5" is refused.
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

RowWriter& RowWriter::refuse(int column) {
  // The message is never empty, so an empty failure_ doubles as the flag for success.
  if (failure_.empty()) failure_ = column_type_failure(stmt_, column);
  return *this;
}

}  // namespace quillmor::records
