#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/json.hpp"

namespace quillmor::shell {

// Deeper nesting than any command takes; copying or writing a value walks it recursively, so a
// message beyond this is refused before anything touches it.
inline constexpr std::size_t kMaxMessageDepth = 512;

// One call as the page sends it: {"id": n, "cmd": "name", "args": {…}}.
struct PageMessage {
  std::string id;  // the id as JSON text, echoed in the answer
  std::string cmd;
  Json args = Json::object();
};

// A message that cannot be a call. It is still answered when its id can be read.
struct UnreadableMessage {
  std::optional<std::string> id;  // as JSON text
  std::string problem;
};

// Reads one page message without recursion over the raw text first: nesting beyond
// kMaxMessageDepth is refused before the JSON reader builds anything.
std::variant<PageMessage, UnreadableMessage> read_page_message(std::string_view text);

// The core's answer to one call, in the socket's and the window's wire format.
std::string answer_text(std::string_view id, bool ok, std::string_view json_value);

}  // namespace quillmor::shell
