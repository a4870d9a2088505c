#pragma once

#include <string>
#include <string_view>

namespace quillmor {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text: every ill-formed sequence (its longest valid prefix) becomes U+FFFD.
// Paths and tool output reach the page through this, since JSON text must be valid UTF-8.
std::string lossy_utf8(std::string_view bytes);

}  // namespace quillmor
