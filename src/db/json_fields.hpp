#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json.hpp"

namespace quillmor::db::json_fields {

// Field readers for the files the core keeps: exact JSON types, no conversions, no floats for
// integers. Each answers nothing when the value does not fit.
inline std::optional<std::string> text(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

inline std::optional<std::int64_t> int64(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

inline std::optional<std::uint64_t> uint64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(i);
  }
  return std::nullopt;
}

// A text or null; `ok` turns false for any other type.
inline std::optional<std::string> nullable_text(const Json& v, bool& ok) {
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) {
    ok = false;
    return std::nullopt;
  }
  return v.get<std::string>();
}

}  // namespace quillmor::db::json_fields
