#pragma once

#include <string>
#include <string_view>

namespace quillmor {

// Removes Unicode white space (as UTF-8) from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);
// Removes Unicode white space (as UTF-8) from the end only.
std::string_view trim_unicode_whitespace_end(std::string_view text);

}  // namespace quillmor
