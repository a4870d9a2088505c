#pragma once

// What the two profile readers (text and parsed value) share: the wording of every message and
// the rules by which a number becomes an integer or a double field.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "hardware/profile/profile_enums.hpp"
#include "hardware/profile/profile_schema.hpp"

namespace quillmor::hardware::read_rules {

// A JSON number as it was spelled: an integer literal that fits in 64 bits is an integer, anything
// with a fraction or an exponent (or an integer too large for 64 bits) is a double.
struct Number {
  enum class Kind { unsigned_int, negative_int, floating };
  Kind kind = Kind::unsigned_int;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

// Descriptions of a value found where another was expected.
std::string describe_number(const Number& n);
std::string describe_string(std::string_view text);  // string "text", escaped as in a debug print
inline constexpr std::string_view kNull = "null";
inline constexpr std::string_view kSequence = "sequence";
inline constexpr std::string_view kMap = "map";
inline std::string describe_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view value, const std::string_view* names, std::size_t count);

template <ProfileEnum E>
std::string unknown_variant(std::string_view value) {
  return unknown_variant(value, EnumNames<E>::names.data(), EnumNames<E>::names.size());
}

// Reads an enumeration string; the unknown-variant message when it is none of the values.
template <ProfileEnum E>
std::optional<std::string> enum_value(std::string_view text, E& out) {
  auto value = enum_from_name<E>(text);
  if (!value) return unknown_variant<E>(text);
  out = *value;
  return std::nullopt;
}

// Fits a number into an integer field, or says why not.
template <schema::IsInteger T>
std::optional<std::string> integer_value(const Number& n, T& out) {
  const std::string_view expected = schema::IntegerName<T>::value;
  switch (n.kind) {
    case Number::Kind::unsigned_int:
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return invalid_value(describe_number(n), expected);
      }
      out = static_cast<T>(n.u);
      return std::nullopt;
    case Number::Kind::negative_int:
      if (n.i < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
        return invalid_value(describe_number(n), expected);
      }
      out = static_cast<T>(n.i);
      return std::nullopt;
    case Number::Kind::floating:
      break;
  }
  return invalid_type(describe_number(n), expected);
}

inline double double_value(const Number& n) {
  switch (n.kind) {
    case Number::Kind::unsigned_int: return static_cast<double>(n.u);
    case Number::Kind::negative_int: return static_cast<double>(n.i);
    case Number::Kind::floating: return n.f;
  }
  return n.f;
}

}  // namespace quillmor::hardware::read_rules
