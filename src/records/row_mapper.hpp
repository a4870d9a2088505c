#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "db/statement.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"
#include "lib/json_text.hpp"
#include "lib/text_cursor.hpp"
#include "records/record_reader.hpp"

namespace quillmor::records {

// Maps the columns of one result row onto a JSON record, checking each stored value's kind: a
// value its key cannot take (text in a number column, a real in an integer column) marks the row
// as not mapping instead of handing the page a wrong type.
class RowMapper {
 public:
  RowMapper(const db::Statement& stmt, Value& out) : stmt_(stmt), out_(out) {}
  RowMapper& text(const char* key, int column);
  RowMapper& optional_text(const char* key, int column);
  RowMapper& integer(const char* key, int column);
  RowMapper& optional_integer(const char* key, int column);
  // Stored integers count as numbers; a value that is not finite is written as null.
  RowMapper& real(const char* key, int column);
  RowMapper& optional_real(const char* key, int column);
  // An integer column handed out as true when not 0.
  RowMapper& boolean(const char* key, int column);
  bool ok() const { return ok_; }
  // The first refused column in the database layer's own words:
  // "Invalid column type Text at index: 9, name: total_seconds".
  const std::string& failure() const { return failure_; }

 private:
  void refuse(int column);
  const db::Statement& stmt_;
  Value& out_;
  bool ok_ = true;
  std::string failure_;
};

// The database layer's words for a column whose stored kind its key cannot take:
// "Invalid column type Text at index: 9, name: total_seconds".
std::string column_type_failure(const db::Statement& stmt, int column);

// Writes the columns of one result row straight into JSON text, by the same rules and with the
// same failure as RowMapper: for long listings, where building a JSON value per row and writing it
// out again costs more than reading the rows. Keys are this program's own plain ASCII names and are
// written as they are; the calls are inline so that a listing's literal keys are stored as
// constants.
class RowWriter {
 public:
  // Opens the row's object.
  RowWriter(const db::Statement& stmt, TextCursor& out) : stmt_(stmt), out_(out) { out_.put('{'); }

  RowWriter& text(std::string_view name, int column) { return text_of(name, column, value(column)); }
  RowWriter& optional_text(std::string_view name, int column) {
    sqlite3_value* stored = value(column);
    return sqlite3_value_type(stored) == SQLITE_NULL ? null_value(name) : text_of(name, column, stored);
  }
  RowWriter& integer(std::string_view name, int column) { return integer_of(name, column, value(column)); }
  RowWriter& optional_integer(std::string_view name, int column) {
    sqlite3_value* stored = value(column);
    return sqlite3_value_type(stored) == SQLITE_NULL ? null_value(name) : integer_of(name, column, stored);
  }
  RowWriter& real(std::string_view name, int column) { return real_of(name, column, value(column)); }
  RowWriter& optional_real(std::string_view name, int column) {
    sqlite3_value* stored = value(column);
    return sqlite3_value_type(stored) == SQLITE_NULL ? null_value(name) : real_of(name, column, stored);
  }
  // Closes the object; false when a column was refused (the text written is then incomplete).
  bool finish() {
    out_.put('}');
    return failure_.empty();
  }
  const std::string& failure() const { return failure_; }

 private:
  // The separator, the quoted name and the colon.
  [[gnu::always_inline]] void key(std::string_view name) {
    char* to = out_.room(name.size() + 4);
    if (!first_) *to++ = ',';
    first_ = false;
    *to++ = '"';
    std::memcpy(to, name.data(), name.size());
    to += name.size();
    to[0] = '"';
    to[1] = ':';
    out_.advance_to(to + 2);
  }
  RowWriter& refuse(int column);
  RowWriter& null_value(std::string_view name) {
    key(name);
    out_.put("null");
    return *this;
  }
  // The column's stored value, asked for once: its kind and its contents are then read from it
  // without going through the statement (and its connection's mutex) again. The connection is
  // held by this thread for the whole listing.
  sqlite3_value* value(int column) const { return sqlite3_column_value(stmt_.raw(), column); }
  RowWriter& text_of(std::string_view name, int column, sqlite3_value* stored) {
    if (sqlite3_value_type(stored) != SQLITE_TEXT) return refuse(column);
    key(name);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(stored));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(stored));
    append_json_string(out_, text ? std::string_view(text, size) : std::string_view());
    return *this;
  }
  RowWriter& integer_of(std::string_view name, int column, sqlite3_value* stored) {
    if (sqlite3_value_type(stored) != SQLITE_INTEGER) return refuse(column);
    key(name);
    append_json_integer(out_, sqlite3_value_int64(stored));
    return *this;
  }
  RowWriter& real_of(std::string_view name, int column, sqlite3_value* stored) {
    const int type = sqlite3_value_type(stored);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return refuse(column);
    key(name);
    append_json_number(out_, sqlite3_value_double(stored));
    return *this;
  }
  const db::Statement& stmt_;
  TextCursor& out_;
  bool first_ = true;
  std::string failure_;
};

// Binds one field of a record read by the strict reader to a statement parameter: null as NULL,
// integers and numbers as themselves, texts as text, booleans as 1 or 0, any_json as its compact text.
void bind_record_field(db::Statement& stmt, int parameter, const RecordValues& record, std::size_t field,
                       FieldKind kind);

// A stored or computed number as JSON: a double, or null when it is not finite.
Value finite_or_null(double value);

}  // namespace quillmor::records
