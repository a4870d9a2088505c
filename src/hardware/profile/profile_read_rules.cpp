/*
 * Builds the message texts the profile readers report. The describe functions phrase the value
 * that was found, and their result goes in as the first argument of the invalid type and invalid
 * value messages. The functions only return strings and keep no state, so position details are not
 * part of them.
 */
#include "hardware/profile/profile_read_rules.hpp"


#include "hardware/profile/json_number_text.hpp"
#include "lib/text.hpp"

namespace quillmor::hardware::read_rules {

// Only the member that matches the kind is read; the others keep their defaults. A negative -5
// gives "integer `-5`".
std::string describe_number(const Number& n) {
  switch (n.kind) {
    case Number::Kind::unsigned_int: return "integer `" + std::to_string(n.u) + "`";
    case Number::Kind::negative_int: return "integer `" + std::to_string(n.i) + "`";
    case Number::Kind::floating: return "floating point `" + plain_double_text(n.f) + "`";
  }
  return {};
}

std::string describe_string(std::string_view text) { return "string " + debug_quoted(text); }

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

// Two names are joined by "or"; any other count, even one, gets the "one of" list. The pointer
// must reach at least count names.
std::string unknown_variant(std::string_view value, const std::string_view* names, std::size_t count) {
  std::string out = "unknown variant `" + std::string(value) + "`, expected ";
  if (count == 2) {
    out += "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    return out;
  }
  out += "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

}  // namespace quillmor::hardware::read_rules
