/*
 * Implements the shell's version, event and opener commands and registers them, along with the
 * secret commands, under the shell grant. Handlers that take arguments read them first and return
 * an error or a value. The event commands finish inside the handler, while the opener commands
 * queue their work on a waiting lane with closures that share ownership of the opener.
 */
#include "shell/shell_commands.hpp"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <vector>

#include "context/permissions.hpp"
#include "lib/answer.hpp"
#include "lib/app.hpp"
#include "lib/args.hpp"
#include "platform/file_manager.hpp"
#include "shell/secret_commands.hpp"

namespace quillmor::shell {
namespace {

using platform::Opener;

// The null value only says that the name passed: listen and emit look at failure alone, while
// unlisten returns it as its answer.
Result<Value> checked_event_name(const std::string& event) {
  if (!valid_event_name(event)) return Error("invalid event name: " + event);
  return Value(nullptr);
}

Result<Value> listen(Call& call, std::atomic<std::int64_t>& next_listener_id) {
  auto event = arg<std::string>(call, "event");
  if (auto valid = checked_event_name(event); !valid) return valid;
  // Every page receives every event and filters by its own listeners; the id only lets the page
  // tell its subscriptions apart.
  return Value(next_listener_id.fetch_add(1));
}

// Nothing is removed, because listen keeps no record of the ids it hands out; the arguments are
// still read and the name checked before the null answer.
Result<Value> unlisten(Call& call) {
  auto event = arg<std::string>(call, "event");
  (void)arg<std::int64_t>(call, "eventId");
  return checked_event_name(event);
}

Result<Value> emit(Call& call) {
  auto event = arg<std::string>(call, "event");
  if (auto valid = checked_event_name(event); !valid) return valid;
  auto payload = call.args.find("payload");
  if (!call.app) return Error("no application to emit through");
  // A missing payload is sent as the text "null", just as an explicit null is. The limit counts
  // bytes of this serialized text: 8388608 bytes pass, one more is refused.
  std::string text = payload == call.args.end() ? std::string("null") : payload->dump();
  // Every open page receives the event, so one emit may carry only so much.
  if (text.size() > kMaxEmitPayloadBytes) {
    return Error("event payload too large: " + std::to_string(text.size()) + " bytes, at most " +
                 std::to_string(kMaxEmitPayloadBytes));
  }
  call.app->events.emit_text(event, std::move(text));
  return Value(nullptr);
}

// The desktop may take its time to hand an address or a folder over (another program starts, a
// D-Bus service wakes up): that wait happens on the blocking pool, never on the main thread.
Result<Value> open_url(Call& call, const std::shared_ptr<Opener>& opener) {
  auto url = arg<std::string>(call, "url");
  if (auto with = optional_arg<std::string>(call, "with")) {
    return Error("opening with a named program is not supported; the default program opens " + url);
  }
  // Checked before anything is queued, so an address outside the scope never reaches the opener.
  if (auto scope = context::check_opener_url(url); !scope) return scope.error();
  return answer_from_waiting_lane(call, WaitKind::opener, platform::kOpenerBusy, [opener, url]() -> Result<Value> {
    if (auto s = opener->open_url(url); !s) return s.error();
    return Value(nullptr);
  });
}

Result<Value> reveal_item_in_dir(Call& call, const std::shared_ptr<Opener>& opener) {
  auto list = arg<JsonArray>(call, "paths");
  std::vector<std::filesystem::path> paths;
  // One item that is not a string refuses the whole list before anything is revealed. An empty
  // list passes and reaches reveal() as it is.
  for (const auto& item : list.value) {
    if (!item.is_string()) return Error("paths must be a list of texts");
    paths.emplace_back(item.get<std::string>());
  }
  return answer_from_waiting_lane(call, WaitKind::opener, platform::kOpenerBusy, [opener, paths = std::move(paths)]() -> Result<Value> {
    if (auto s = opener->reveal(paths); !s) return s.error();
    return Value(nullptr);
  });
}

}  // namespace

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // The cast is needed because std::isalnum is undefined for negative values other than EOF,
    // which bytes from 0x80 up become where char is signed. "settings:changed" passes; "a b" fails
    // at the space.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  }
  return true;
}

void register_shell_commands(CommandTable& table, ShellServices services) {
  auto add = [&table](std::string name, CommandHandler handler) {
    table.add(std::move(name), CommandClass::sync, std::move(handler), CommandAccess::shell_grant);
  };
  add("plugin:app|version", [version = services.package_version](Call&) -> Result<Value> { return Value(version); });

  // Shared, because the handler outlives this function, and atomic, so that concurrent calls get
  // distinct ids: the first listen answers 1, the next 2.
  auto next_listener_id = std::make_shared<std::atomic<std::int64_t>>(1);
  add("plugin:event|listen", [next_listener_id](Call& call) { return listen(call, *next_listener_id); });
  add("plugin:event|unlisten", unlisten);
  add("plugin:event|emit", emit);

  add("plugin:opener|open_url", [opener = services.opener](Call& call) { return open_url(call, opener); });
  add("plugin:opener|reveal_item_in_dir",
      [opener = services.opener](Call& call) { return reveal_item_in_dir(call, opener); });

  register_secret_commands(table, services.credentials);
}

}  // namespace quillmor::shell
