#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/text_cursor.hpp"

namespace quillmor {

// Appends `text` as a JSON string exactly as the JSON library writes it: quotes, backslashes
// and control characters escaped (\b \f \n \r \t, else \u00xx), every other byte as it is.
// Text that is not valid UTF-8 is refused with the library's own exception, as its writer does.
void append_json_string(std::string& out, std::string_view text);
void append_json_string(TextCursor& out, std::string_view text);

// Appends an integer as JSON.
void append_json_integer(std::string& out, std::int64_t value);
void append_json_integer(TextCursor& out, std::int64_t value);

// Appends a double as the JSON library writes it (shortest round trip, "1.0" for whole values),
// or null when it is not finite.
void append_json_number(std::string& out, double value);
void append_json_number(TextCursor& out, double value);

}  // namespace quillmor
