#include "shell/page_router.hpp"

#include <variant>

#include "lib/app.hpp"
#include "lib/bounded_json.hpp"
#include "lib/dispatcher.hpp"
#include "lib/logging.hpp"
#include "shell/page_message.hpp"

namespace quillmor::shell {
namespace {

constexpr std::string_view kShellPrefix = "plugin:";

// The shell's own commands share one name space; one that this shell does not offer is named as
// such, whether or not it would be granted.
bool needs_shell_grant(const Call& call, const CommandEntry* entry) {
  return entry ? entry->access == CommandAccess::shell_grant : call.name.starts_with(kShellPrefix);
}

// A command name is the message's own text: a long one is quoted only as a short prefix.
std::string quoted_name(const std::string& name) { return short_problem(name); }

std::string unknown_command_text(const std::string& name) {
  if (name.starts_with(kShellPrefix)) return "command " + quoted_name(name) + " is not available in this application";
  return command_not_found_text(quoted_name(name));
}

}  // namespace

void route_call(Call call, const context::Caller& caller, CommandPlace place) {
  const Responder responder = call.responder;
  if (auto allowed = context::check_caller(caller, call.name); !allowed) {
    log::warn(log::kShell, "refused a command", {{"command", quoted_name(call.name)}, {"error", short_problem(allowed.error().display())}});
    return responder.err(short_problem(allowed.error().display()));
  }
  const CommandEntry* entry = call.app ? call.app->commands.find(call.name) : nullptr;
  if (needs_shell_grant(call, entry)) {
    if (auto granted = context::check_shell_command(caller, call.name); !granted) {
      log::warn(log::kShell, "refused a shell command", {{"command", quoted_name(call.name)}, {"error", short_problem(granted.error().display())}});
      return responder.err(short_problem(granted.error().display()));
    }
  }
  if (!entry) return responder.err(unknown_command_text(call.name));
  if (place == CommandPlace::in_place) {
    (void)invoke_dispatch(std::move(call));
    return;
  }
  // Every known command goes through the lane, asynchronous ones too, so that a page's calls are
  // taken up in the order it sent them whatever their kind.
  auto app = call.app;
  app->runtime.run_in_command_order([call = std::move(call)]() mutable { (void)invoke_dispatch(std::move(call)); });
}

bool calls_for_long_answer(const App& app, const ReadMessage& read) {
  const auto* message = std::get_if<PageMessage>(&read);
  if (!message) return false;
  const CommandEntry* entry = app.commands.find(message->cmd);
  return entry && entry->command_class == CommandClass::long_answer;
}

void route_page_message(const std::shared_ptr<App>& app, std::string_view text, const PageOrigin& origin,
                        const PageSend& send) {
  route_read_message(app, read_page_message(text), origin, send);
}

void route_read_message(const std::shared_ptr<App>& app, ReadMessage read, const PageOrigin& origin,
                        const PageSend& send) {
  if (auto* unreadable = std::get_if<UnreadableMessage>(&read)) {
    log::warn(log::kShell, "refused a malformed message from the page", {{"error", unreadable->problem}});
    // The problem may quote the message's own bytes, which need not be valid UTF-8.
    const std::string problem = Value(unreadable->problem).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (unreadable->id) send(answer_text(*unreadable->id, false, problem));
    return;
  }
  auto& message = std::get<PageMessage>(read);
  Call call;
  call.name = std::move(message.cmd);
  call.args = std::move(message.args);
  call.window_label = origin.caller.window_label;
  call.app = app;
  call.window = origin.window;
  call.responder = Responder([send, id = std::move(message.id)](bool ok, std::string json_text) {
    send(answer_text(id, ok, std::move(json_text)));
  });
  route_call(std::move(call), origin.caller, origin.place);
}

}  // namespace quillmor::shell
