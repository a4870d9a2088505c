#include "shell/page_message.hpp"

namespace quillmor::shell {
namespace {

constexpr std::string_view kSpace = " \t\r\n";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Index just past the string that opens at `open` (a quote), or npos when it never ends.
std::size_t string_end(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

bool is_id_key(std::string_view quoted) {
  if (quoted == "\"id\"") return true;
  if (quoted.find('\\') == std::string_view::npos) return false;
  Json key = Json::parse(quoted, nullptr, false);
  return key.is_string() && key.get_ref<const std::string&>() == "id";
}

// What one flat pass over the text finds, with a counter for depth instead of recursion: how deep
// the nesting goes, and the text of the last top-level "id" value.
struct Skim {
  std::size_t depth = 0;
  std::optional<std::string_view> id_text;
};

Skim skim(std::string_view text) {
  Skim found;
  std::size_t depth = 0;
  bool expect_key = false;
  bool in_id_value = false;
  std::size_t value_start = 0;
  auto end_value = [&](std::size_t at) {
    if (in_id_value) found.id_text = trimmed(text.substr(value_start, at - value_start));
    in_id_value = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t end = string_end(text, i);
      if (end == std::string_view::npos) break;
      if (depth == 1 && expect_key) {
        expect_key = false;
        in_id_value = is_id_key(text.substr(i, end - i));
      }
      i = end - 1;
    } else if (c == '{' || c == '[') {
      if (++depth > found.depth) found.depth = depth;
      if (depth == 1) expect_key = c == '{';
    } else if (c == '}' || c == ']') {
      if (depth == 1) end_value(i);
      if (depth > 0) --depth;
    } else if (depth == 1 && c == ':') {
      value_start = i + 1;
    } else if (depth == 1 && c == ',') {
      end_value(i);
      expect_key = true;
    }
  }
  return found;
}

// The id as JSON text when the skimmed value is one readable scalar.
std::optional<std::string> readable_id(const Skim& found) {
  if (!found.id_text || found.id_text->empty()) return std::nullopt;
  const char first = found.id_text->front();
  if (first == '{' || first == '[') return std::nullopt;
  Json id = Json::parse(*found.id_text, nullptr, false);
  if (id.is_discarded()) return std::nullopt;
  return id.dump();
}

}  // namespace

ReadMessage read_page_message(std::string_view text) {
  const Skim found = skim(text);
  if (found.depth > kMaxMessageDepth) {
    return UnreadableMessage{readable_id(found), "invalid message: " + json_depth_problem()};
  }
  Json message;
  try {
    message = Json::parse(text);
  } catch (const Json::exception& e) {
    // The reader quotes the token it stopped at, which may be most of the message.
    return UnreadableMessage{readable_id(found), "invalid message: " + short_problem(e.what())};
  }
  if (!message.is_object()) return UnreadableMessage{std::nullopt, "invalid message: not an object"};
  auto id = message.find("id");
  if (id == message.end()) return UnreadableMessage{std::nullopt, "invalid message: no id"};
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    return UnreadableMessage{id->dump(), "invalid message: cmd must be a text"};
  }
  PageMessage read{id->dump(), cmd->get<std::string>()};
  if (auto args = message.find("args"); args != message.end() && args->is_object()) read.args = std::move(*args);
  return read;
}

std::string answer_text(std::string_view id, bool ok, std::string json_value) {
  // An answer written after headroom takes the envelope's head in place of its last spaces, and so
  // is not copied again (long listings are megabytes).
  const std::string_view open = "{\"id\":";
  const std::string_view outcome = ok ? ",\"ok\":" : ",\"err\":";
  const std::size_t head = open.size() + id.size() + outcome.size();
  const std::size_t spaces = json_value.find_first_not_of(' ');
  if (spaces != std::string::npos && spaces >= head) {
    json_value.replace(spaces - head, open.size(), open)
        .replace(spaces - head + open.size(), id.size(), id)
        .replace(spaces - outcome.size(), outcome.size(), outcome)
        .push_back('}');
    return json_value;
  }
  std::string text;
  text.reserve(id.size() + json_value.size() + 16);
  text.append("{\"id\":").append(id).append(ok ? ",\"ok\":" : ",\"err\":").append(json_value).append("}");
  return text;
}

std::string events_text(std::span<const EventBus::Emitted> events) {
  std::size_t size = 2;
  for (const auto& event : events) size += event.name.size() + event.payload_json.size() + 32;
  std::string text;
  text.reserve(size);
  const bool group = events.size() != 1;
  if (group) text.push_back('[');
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) text.push_back(',');
    text.append("{\"event\":").append(Value(events[i].name).dump()).append(",\"payload\":").append(events[i].payload_json).push_back('}');
  }
  if (group) text.push_back(']');
  return text;
}

}  // namespace quillmor::shell
