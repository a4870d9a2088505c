/*
 * Words the failures of argument decoding for the templates in the header and throws them as
 * ArgumentError, so a handler that meets one stops there and its call is answered with the text.
 */
#include "lib/args.hpp"

namespace quillmor::args_detail {

void missing(const Call& call, std::string_view key) {
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + call.name + "`: command " +
                      call.name + " missing required key " + std::string(key));
}

void invalid(const Call& call, std::string_view key, const std::string& message) {
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + call.name + "`: " + message);
}

// Reached from state_arg both when the call carries no app and when the registry returns no such
// state.
void not_managed(const Call& call, std::string_view key) {
  throw ArgumentError("state not managed for field `" + std::string(key) + "` on command `" + call.name + "`");
}

// Scalars are quoted with their value, containers only named, so a large array cannot swell the
// message. The string "80" sent for a u16 reads: invalid type: string "80", expected u16.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::number_integer: return "integer `" + value.dump() + "`";
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace quillmor::args_detail
