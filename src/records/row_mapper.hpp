#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "db/statement.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"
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
// written as they are.
class RowWriter {
 public:
  // Opens the row's object.
  RowWriter(const db::Statement& stmt, std::string& out);
  RowWriter& text(std::string_view key, int column);
  RowWriter& optional_text(std::string_view key, int column);
  RowWriter& integer(std::string_view key, int column);
  RowWriter& optional_integer(std::string_view key, int column);
  RowWriter& real(std::string_view key, int column);
  RowWriter& optional_real(std::string_view key, int column);
  // Closes the object; false when a column was refused (the text written is then incomplete).
  bool finish();
  const std::string& failure() const { return failure_; }

 private:
  void key(std::string_view name);
  bool refuse(int column);
  RowWriter& null_value(std::string_view name);
  RowWriter& text_of_type(std::string_view name, int column, int type);
  RowWriter& integer_of_type(std::string_view name, int column, int type);
  RowWriter& real_of_type(std::string_view name, int column, int type);
  const db::Statement& stmt_;
  std::string& out_;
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
