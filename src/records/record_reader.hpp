#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// How one field of a record handed in by the page is read. Every record of the records commands
// (cloud rows, local inputs) is read by the same rules, so a page bug gives the same message
// whichever table it hits.
enum class FieldKind {
  integer,      // a JSON integer within the signed 64-bit range ("i64")
  number,       // any JSON number, as a double ("f64")
  text,         // a JSON string
  boolean,      // true or false
  any_json,     // any JSON value, kept as its compact text
  num_or_null,  // any JSON number rounded half away from zero to a saturated 64-bit integer
};

struct FieldSpec {
  const char* name;
  FieldKind kind;
  bool required = false;
};

struct RecordShape {
  const char* type_name;  // e.g. "CloudRow"; messages say "struct CloudRow"
  std::span<const FieldSpec> fields;
};

// One record read field by field, in the shape's declaration order. An absent optional field,
// or null, is a JSON null; integers are int64 JSON values, numbers doubles, texts strings,
// any_json the value itself.
class RecordValues {
 public:
  explicit RecordValues(std::vector<Json> values) : values_(std::move(values)) {}
  const Json& at(std::size_t field) const { return values_.at(field); }
  bool is_null(std::size_t field) const { return values_.at(field).is_null(); }
  std::optional<std::int64_t> integer(std::size_t field) const;
  std::optional<double> number(std::size_t field) const;
  std::optional<std::string> text(std::size_t field) const;
  std::optional<bool> boolean(std::size_t field) const;
  // The compact JSON text of an any_json field (keys in ascending byte order), or none for null.
  std::optional<std::string> json_text(std::size_t field) const;

 private:
  std::vector<Json> values_;
};

// Key under which a JSON parser that keeps duplicate keys visible marks an object whose text named
// a key twice (the value is that key). No real document has a key starting with a NUL character.
inline constexpr const char* kDuplicateKeyMarker = "\x01duplicate-key";

// Reads one record from an object (unknown keys ignored, a key given twice refused) or from an
// array of exactly as many values as the shape has fields. The error's text is the reader's
// message ("missing field `id`", "invalid type: floating point `12.5`, expected i64", ...).
Result<RecordValues> read_record(const RecordShape& shape, const Json& input);

// Reads every element of an array argument; the first bad element's message is the error.
Result<std::vector<RecordValues>> read_records(const RecordShape& shape, const Json& array);

// Removes duplicate-key marks from a value that is stored as text, where the last value of a
// duplicated key simply wins.
void strip_duplicate_markers(Json& value);

}  // namespace quillmor::records
