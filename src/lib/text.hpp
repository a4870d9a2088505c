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

}  // namespace quillmor
