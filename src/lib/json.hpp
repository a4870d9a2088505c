#pragma once

#include <nlohmann/json.hpp>

namespace quillmor {

// Values parsed from outside input keep their keys in ascending byte order.
using Json = nlohmann::json;
// Records written directly (command results, files we keep) keep their declaration order.
using Value = nlohmann::ordered_json;

}  // namespace quillmor
