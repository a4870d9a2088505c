/*
 * Parses JSON text but refuses nesting deeper than kMaxJsonDepth, which is checked before parsing,
 * and objects that repeat a key.
 */
#include "lib/strict_json.hpp"

#include <set>
#include <string>
#include <vector>

#include "lib/bounded_json.hpp"

namespace quillmor {

Result<Json> parse_json_strict(std::string_view text) {
  if (json_nesting_depth(text) > kMaxJsonDepth) return Error(json_depth_problem());
  // One set of keys for each object still open, innermost last, so {"a":{"a":1}} passes while
  // {"a":1,"a":2} is refused.
  std::vector<std::set<std::string>> open_objects;
  std::string repeated;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.empty() && parsed.is_string() &&
            !open_objects.back().insert(parsed.get<std::string>()).second && repeated.empty()) {
          // Only the first repeat is kept. Parsing goes on, so a syntax error further along is
          // reported instead of it.
          repeated = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    // Returning false would make the parser discard the value.
    return true;
  };
  try {
    Json value = Json::parse(text.begin(), text.end(), watch);
    if (!repeated.empty()) return Error("duplicate field `" + repeated + "`");
    return value;
  } catch (const Json::exception& e) {
    return Error(short_problem(e.what()));
  }
}

}  // namespace quillmor
