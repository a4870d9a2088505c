#pragma once

#include <string_view>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor {

// Parses JSON text and refuses an object that names a key twice. The files we keep and the
// update manifest are read this way: a repeated key is ambiguous, so the text counts as invalid.
// Nesting is bounded as for parse_json.
Result<Json> parse_json_strict(std::string_view text);

}  // namespace quillmor
