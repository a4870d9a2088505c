/*
 * Parses, dumps and merges JSON documents kept as text, and turns weights into numbers that can be
 * used or stored. Bad text comes back as an error, a bad weight as 0 or null.
 */
#include "records/json_document.hpp"

#include <charconv>
#include <cmath>

#include "lib/bounded_json.hpp"

namespace quillmor::records {

Result<Json> parse_object(const std::string& text) {
  auto parsed = parse_json(text);
  if (!parsed) return parsed.error();
  if (!parsed->is_object()) return Error("not an object");
  return parsed;
}

Result<std::string> dump_document(const Json& document) {
  try {
    // Strict handling throws on invalid UTF-8, which the catch turns into an error.
    return document.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

// Nested objects are replaced whole: {"a":1,"b":{"x":1}} patched with {"b":{"y":2}} gives
// {"a":1,"b":{"y":2}}.
void merge_shallow(Json& document, const Json& patch) {
  for (auto it = patch.begin(); it != patch.end(); ++it) document[it.key()] = it.value();
}

double weight_balance(const Json& lot) {
  auto it = lot.find("weight_balance");
  if (it == lot.end()) return 0.0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    const auto& text = it->get_ref<const std::string&>();
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole string must be a finite number: "12.5" gives 12.5, but "12.5 g" gives 0.
    if (ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value)) return value;
  }
  return 0.0;
}

Json weight_json(double grams) { return std::isfinite(grams) ? Json(grams) : Json(nullptr); }

// Whole weights are written as integers, 12.0 as 12, while 12.5 stays a fraction. The bound keeps
// the cast within range.
Json ledger_weight_json(double grams) {
  if (std::isfinite(grams) && std::trunc(grams) == grams && std::fabs(grams) < 9.0e15) {
    return Json(static_cast<std::int64_t>(grams));
  }
  return weight_json(grams);
}

}  // namespace quillmor::records
