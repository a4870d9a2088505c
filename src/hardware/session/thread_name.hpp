#pragma once

#include <string>
#include <string_view>

namespace quillmor::hardware {

// Linux keeps at most 15 bytes of a thread's name: the longest prefix that fits without cutting
// a UTF-8 character. Our logs and listings keep the full name.
std::string os_thread_name(std::string_view full_name);
// Names the calling thread; a refusal is not worth failing a session for.
void name_current_thread(std::string_view full_name);

}  // namespace quillmor::hardware
