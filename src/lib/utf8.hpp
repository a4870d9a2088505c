#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmor {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Length of the well-formed UTF-8 sequence that starts at `at` (1 for a plain ASCII byte), or 0
// when it is ill-formed. For writers that check the text in the same pass that copies it.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

// The bytes as UTF-8 text: every ill-formed sequence (its longest valid prefix) becomes U+FFFD.
// Paths and tool output reach the page through this, since JSON text must be valid UTF-8.
std::string lossy_utf8(std::string_view bytes);

}  // namespace quillmor
