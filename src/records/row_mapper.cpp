#include "records/row_mapper.hpp"

#include <cmath>
#include <cstring>

#include "lib/json_text.hpp"

namespace quillmor::records {

Value finite_or_null(double value) { return std::isfinite(value) ? Value(value) : Value(nullptr); }

std::string column_type_failure(const db::Statement& stmt, int column) {
  static constexpr const char* kTypeNames[] = {"", "Integer", "Real", "Text", "Blob", "Null"};
  const int type = stmt.column_type(column);
  return std::string("Invalid column type ") + (type >= 1 && type <= 5 ? kTypeNames[type] : "Unknown") +
         " at index: " + std::to_string(column) + ", name: " + stmt.column_name(column);
}

void RowMapper::refuse(int column) {
  if (!ok_) return;
  ok_ = false;
  failure_ = column_type_failure(stmt_, column);
}

void bind_record_field(db::Statement& stmt, int parameter, const RecordValues& record, std::size_t field,
                       FieldKind kind) {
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

RowWriter::RowWriter(const db::Statement& stmt, std::string& out) : stmt_(stmt), out_(out) { out_.push_back('{'); }

void RowWriter::key(std::string_view name) {
  // Keys are this program's own plain ASCII names: nothing in them needs escaping. The separator,
  // the quoted name and the colon go in with one append.
  char token[64];
  const std::size_t lead = first_ ? 1 : 2;
  first_ = false;
  if (name.size() + lead + 2 > sizeof token) {
    out_.append(lead == 1 ? "\"" : ",\"", lead).append(name).append("\":", 2);
    return;
  }
  std::memcpy(token, ",\"" + (2 - lead), lead);
  std::memcpy(token + lead, name.data(), name.size());
  std::memcpy(token + lead + name.size(), "\":", 2);
  out_.append(token, lead + name.size() + 2);
}

bool RowWriter::refuse(int column) {
  if (failure_.empty()) failure_ = column_type_failure(stmt_, column);
  return false;
}

// Each column's stored kind is asked once: the optional forms hand it on instead of asking again.
RowWriter& RowWriter::null_value(std::string_view name) {
  key(name);
  out_.append("null", 4);
  return *this;
}

RowWriter& RowWriter::text_of_type(std::string_view name, int column, int type) {
  if (type != SQLITE_TEXT) {
    refuse(column);
    return *this;
  }
  key(name);
  append_json_string(out_, stmt_.text_view(column));
  return *this;
}

RowWriter& RowWriter::integer_of_type(std::string_view name, int column, int type) {
  if (type != SQLITE_INTEGER) {
    refuse(column);
    return *this;
  }
  key(name);
  append_json_integer(out_, stmt_.int64(column));
  return *this;
}

RowWriter& RowWriter::real_of_type(std::string_view name, int column, int type) {
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
    refuse(column);
    return *this;
  }
  key(name);
  append_json_number(out_, stmt_.real(column));
  return *this;
}

RowWriter& RowWriter::text(std::string_view name, int column) {
  return text_of_type(name, column, stmt_.column_type(column));
}

RowWriter& RowWriter::optional_text(std::string_view name, int column) {
  const int type = stmt_.column_type(column);
  return type == SQLITE_NULL ? null_value(name) : text_of_type(name, column, type);
}

RowWriter& RowWriter::integer(std::string_view name, int column) {
  return integer_of_type(name, column, stmt_.column_type(column));
}

RowWriter& RowWriter::optional_integer(std::string_view name, int column) {
  const int type = stmt_.column_type(column);
  return type == SQLITE_NULL ? null_value(name) : integer_of_type(name, column, type);
}

RowWriter& RowWriter::real(std::string_view name, int column) {
  return real_of_type(name, column, stmt_.column_type(column));
}

RowWriter& RowWriter::optional_real(std::string_view name, int column) {
  const int type = stmt_.column_type(column);
  return type == SQLITE_NULL ? null_value(name) : real_of_type(name, column, type);
}

bool RowWriter::finish() {
  out_.push_back('}');
  return failure_.empty();
}

}  // namespace quillmor::records
