#pragma once

#include <string>
#include <string_view>

namespace quillmor {

// Removes Unicode white space (as UTF-8) from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);
// Removes Unicode white space (as UTF-8) from the end only.
std::string_view trim_unicode_whitespace_end(std::string_view text);

// The text in double quotes as a debug print shows it: quotes and backslashes escaped, \n \r \t
// and \0 by name, other control characters as \u{hex}; every other byte as it is.
std::string debug_quoted(std::string_view text);

// What a log line or an error may quote of bytes from outside (a device's line, a reader's
// complaint that quotes its input): at most `limit` bytes of it, control characters and bytes that
// are not UTF-8 escaped (\n, \x00 ...), and what was left out counted: "... (N more bytes)".
std::string bounded_excerpt(std::string_view bytes, std::size_t limit = 160);

}  // namespace quillmor
