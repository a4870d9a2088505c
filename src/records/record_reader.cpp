/*
 * Turns JSON values into records of checked, normalised fields, driven by a RecordShape rather
 * than by code per table. read_records hands each element to read_record, which accepts the object
 * or the array form and passes the values it finds to read_field, where kind and range are
 * checked. The resulting RecordValues is addressed by field position, and its accessors rely on
 * those checks, so a caller must ask for the kind that the shape declares. The first failure ends
 * the read and comes back as message text.
 */
#include "records/record_reader.hpp"

#include <cmath>
#include <limits>

#include "lib/args.hpp"

namespace quillmor::records {
namespace {

const char* expected_for(FieldKind kind) {
  switch (kind) {
    case FieldKind::integer: return "i64";
    case FieldKind::number: return "f64";
    case FieldKind::text: return "a string";
    case FieldKind::boolean: return "a boolean";
    case FieldKind::any_json: return "any valid JSON value";
    case FieldKind::num_or_null: return "NumOrNull";
  }
  return "a value";
}

std::string invalid_type(const Json& value, const std::string& expected) {
  return "invalid type: " + args_detail::describe(value) + ", expected " + expected;
}

// Rounds half away from zero and saturates at the ends of the signed 64-bit range.
std::int64_t round_saturating(double value) {
  // NaN is handled first because its comparisons are false: it would slip past both limits into a
  // cast with no defined result.
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);
  // The literal has no exact double and becomes 2^63, one above the largest int64, so >= catches
  // what the cast could not hold. 12.5 becomes 13; 1e19 becomes 9223372036854775807.
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// One field's value, or the reader's message.
Result<Json> read_field(const FieldSpec& field, const Json& value) {
  // Null is settled before the kinds, so a required any_json field refuses it too.
  if (value.is_null()) {
    if (field.required) return Error(invalid_type(value, expected_for(field.kind)));
    return Json(nullptr);
  }
  switch (field.kind) {
    case FieldKind::integer:
      // The unsigned test must come first: is_number_integer is also true for unsigned values, and
      // reading 9223372036854775808 as int64 would turn it negative. That value is refused here,
      // while 9223372036854775807 is kept as a signed one.
      if (value.is_number_unsigned()) {
        auto wide = value.get<std::uint64_t>();
        if (wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return Error("invalid value: integer `" + value.dump() + "`, expected i64");
        }
        return Json(static_cast<std::int64_t>(wide));
      }
      if (value.is_number_integer()) return Json(value.get<std::int64_t>());
      return Error(invalid_type(value, "i64"));
    case FieldKind::number:
      // Whole numbers are accepted and widened, so 3 is stored as 3.0.
      if (value.is_number()) return Json(value.get<double>());
      return Error(invalid_type(value, "f64"));
    case FieldKind::text:
      if (value.is_string()) return value;
      return Error(invalid_type(value, "a string"));
    case FieldKind::boolean:
      if (value.is_boolean()) return value;
      return Error(invalid_type(value, "a boolean"));
    case FieldKind::any_json: {
      Json copy = value;
      strip_duplicate_markers(copy);
      return copy;
    }
    case FieldKind::num_or_null:
      if (value.is_number_unsigned()) {
        auto wide = value.get<std::uint64_t>();
        // Unlike the integer case, too large a value is clamped instead of refused:
        // 9223372036854775808 becomes 9223372036854775807.
        if (wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return Json(std::numeric_limits<std::int64_t>::max());
        }
        return Json(static_cast<std::int64_t>(wide));
      }
      if (value.is_number_integer()) return Json(value.get<std::int64_t>());
      if (value.is_number_float()) return Json(round_saturating(value.get<double>()));
      return Error("data did not match any variant of untagged enum NumOrNull");
  }
  return Error("unknown field kind");
}

std::string struct_name(const RecordShape& shape) { return std::string("struct ") + shape.type_name; }

}  // namespace

// An empty optional means the field was null or absent; an index beyond the stored values throws
// from at().
std::optional<std::int64_t> RecordValues::integer(std::size_t field) const {
  const auto& v = at(field);
  if (v.is_null()) return std::nullopt;
  return v.get<std::int64_t>();
}

std::optional<double> RecordValues::number(std::size_t field) const {
  const auto& v = at(field);
  if (v.is_null()) return std::nullopt;
  return v.get<double>();
}

std::optional<std::string> RecordValues::text(std::size_t field) const {
  const auto& v = at(field);
  if (v.is_null()) return std::nullopt;
  return v.get<std::string>();
}

// Callers must test for presence before the value, since an empty optional and false are different
// answers.
std::optional<bool> RecordValues::boolean(std::size_t field) const {
  const auto& v = at(field);
  if (v.is_null()) return std::nullopt;
  return v.get<bool>();
}

std::optional<std::string> RecordValues::json_text(std::size_t field) const {
  const auto& v = at(field);
  if (v.is_null()) return std::nullopt;
  // The replace handler substitutes U+FFFD for bytes that are not valid UTF-8, where the default
  // handler would throw.
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<RecordValues> read_record(const RecordShape& shape, const Json& input) {
  const auto count = shape.fields.size();
  std::vector<Json> values(count, Json(nullptr));
  if (input.is_array()) {
    // Elements are read in order, so a bad early element is reported before a short length.
    for (std::size_t i = 0; i < count && i < input.size(); ++i) {
      auto value = read_field(shape.fields[i], input[i]);
      if (!value) return value.error();
      values[i] = std::move(*value);
    }
    // The array form has no defaults: an optional field must still be present as null. Two values
    // for a three-field shape give "invalid length 2", even if the third field is optional.
    if (input.size() < count) {
      return Error("invalid length " + std::to_string(input.size()) + ", expected " + struct_name(shape) + " with " +
                   std::to_string(count) + " elements");
    }
    if (input.size() > count) {
      return Error("invalid length " + std::to_string(input.size()) + ", expected fewer elements in array");
    }
    return RecordValues(std::move(values));
  }
  if (!input.is_object()) return Error(invalid_type(input, struct_name(shape)));
  // Checked before the fields, so a repeated key is reported ahead of a missing or mistyped one,
  // even when the shape does not know that key.
  if (auto dup = input.find(kDuplicateKeyMarker); dup != input.end() && dup->is_string()) {
    return Error("duplicate field `" + dup->get<std::string>() + "`");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto& field = shape.fields[i];
    auto it = input.find(field.name);
    if (it == input.end()) {
      if (field.required) return Error(std::string("missing field `") + field.name + "`");
      // The slot keeps the null it was created with, so absent and explicit null look the same to
      // readers.
      continue;
    }
    auto value = read_field(field, *it);
    if (!value) return value.error();
    values[i] = std::move(*value);
  }
  return RecordValues(std::move(values));
}

Result<std::vector<RecordValues>> read_records(const RecordShape& shape, const Json& array) {
  std::vector<RecordValues> rows;
  rows.reserve(array.size());
  for (const auto& element : array) {
    auto row = read_record(shape, element);
    if (!row) return row.error();
    rows.push_back(std::move(*row));
  }
  return rows;
}

void strip_duplicate_markers(Json& value) {
  if (value.is_object()) {
    // The mark is erased before the walk over the children, so the loop's iterators stay valid;
    // erasing an absent key does nothing.
    value.erase(kDuplicateKeyMarker);
    for (auto& child : value) strip_duplicate_markers(child);
  } else if (value.is_array()) {
    for (auto& child : value) strip_duplicate_markers(child);
  }
}

}  // namespace quillmor::records
