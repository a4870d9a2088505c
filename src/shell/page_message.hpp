#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "lib/bounded_json.hpp"
#include "lib/event_bus.hpp"
#include "lib/json.hpp"

namespace quillmor::shell {

// A message is bounded as every JSON text the core reads: beyond this it is refused before
// anything touches it.
inline constexpr std::size_t kMaxMessageDepth = kMaxJsonDepth;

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

using ReadMessage = std::variant<PageMessage, UnreadableMessage>;

// Reads one page message without recursion over the raw text first: nesting beyond
// kMaxMessageDepth is refused before the JSON reader builds anything. Any thread may read.
ReadMessage read_page_message(std::string_view text);

// The core's answer to one call, in the socket's and the window's wire format. A value that opens
// with enough spaces (kAnswerHeadroom) carries the envelope in their place, without a copy.
std::string answer_text(std::string_view id, bool ok, std::string json_value);

// Events in the wire format: one event as {"event": name, "payload": …}; the events of one group
// as an array of those, in order, which the page takes one after the other from a single message.
std::string events_text(std::span<const EventBus::Emitted> events);

}  // namespace quillmor::shell
