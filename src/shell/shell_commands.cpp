#include "shell/shell_commands.hpp"

#include <cctype>
#include <exception>

#include "lib/app.hpp"
#include "lib/args.hpp"
#include "lib/logging.hpp"
#include "shell/secret_commands.hpp"

namespace quillmor::shell {

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  }
  return true;
}

ShellCommands::ShellCommands(std::shared_ptr<platform::Opener> opener,
                             std::shared_ptr<platform::CredentialStore> credentials, std::string package_version)
    : opener_(std::move(opener)), credentials_(std::move(credentials)), package_version_(std::move(package_version)) {}

bool ShellCommands::handle(Call& call, const context::Caller& caller) {
  if (!call.name.starts_with("plugin:")) return false;
  if (auto allowed = context::check_shell_command(caller, call.name); !allowed) {
    log::warn(log::kShell, "refused a shell command", {{"command", call.name}, {"error", allowed.error().display()}});
    call.responder.err(allowed.error().display());
    return true;
  }
  try {
    auto result = run(call);
    if (result) {
      // Commands that wait answer from the blocking pool themselves.
      if (call.answering_later) return true;
      call.responder.ok(result.value());
    } else {
      call.responder.err(result.error().display());
    }
  } catch (const ArgumentError& e) {
    call.responder.err(e.what());
  } catch (const std::exception& e) {
    call.responder.err("command " + call.name + " failed: " + e.what());
  }
  return true;
}

Result<Value> ShellCommands::run(Call& call) {
  const std::string& name = call.name;
  if (name == "plugin:app|version") return Value(package_version_);

  if (name == "plugin:event|listen") {
    auto event = arg<std::string>(call, "event");
    if (!valid_event_name(event)) return Error("invalid event name: " + event);
    // Every page receives every event and filters by its own listeners; the id only lets the
    // page tell its subscriptions apart.
    return Value(next_listener_id_.fetch_add(1));
  }
  if (name == "plugin:event|unlisten") {
    auto event = arg<std::string>(call, "event");
    (void)arg<std::int64_t>(call, "eventId");
    if (!valid_event_name(event)) return Error("invalid event name: " + event);
    return Value(nullptr);
  }
  if (name == "plugin:event|emit") {
    auto event = arg<std::string>(call, "event");
    if (!valid_event_name(event)) return Error("invalid event name: " + event);
    auto payload = call.args.find("payload");
    if (!call.app) return Error("no application to emit through");
    call.app->events.emit(event, payload == call.args.end() ? Json(nullptr) : *payload);
    return Value(nullptr);
  }

  if (name == "plugin:opener|open_url") {
    auto url = arg<std::string>(call, "url");
    if (auto with = optional_arg<std::string>(call, "with")) {
      return Error("opening with a named program is not supported; the default program opens " + url);
    }
    if (auto scope = context::check_opener_url(url); !scope) return scope.error();
    if (auto s = opener_->open_url(url); !s) return s.error();
    return Value(nullptr);
  }
  if (name == "plugin:opener|reveal_item_in_dir") {
    auto list = arg<JsonArray>(call, "paths");
    std::vector<std::filesystem::path> paths;
    for (const auto& item : list.value) {
      if (!item.is_string()) return Error("paths must be a list of texts");
      paths.emplace_back(item.get<std::string>());
    }
    if (auto s = opener_->reveal(paths); !s) return s.error();
    return Value(nullptr);
  }
  if (is_secret_command(call)) return run_secret_command(call, credentials_);
  return Error("command " + name + " is not available in this application");
}

}  // namespace quillmor::shell
