#include "lib/dispatcher.hpp"

#include <exception>

#include "lib/app.hpp"
#include "lib/args.hpp"
#include "lib/logging.hpp"

namespace quillmor {
namespace {

// Runs a handler and answers its call, whatever happens inside: an escaping exception is logged
// and answered as an error text, never a hung promise or a crash.
void run_and_answer(const CommandSpec& spec, Call& call) {
  try {
    auto result = spec.handler(call);
    if (result) {
      if (call.answering_later) return;
      call.responder.ok(result.value());
    } else {
      call.responder.err(result.error().display());
    }
  } catch (const ArgumentError& e) {
    call.responder.err(e.what());
  } catch (const std::exception& e) {
    log::error(log::kLib, "command failed unexpectedly", {{"command", call.name}, {"error", e.what()}});
    call.responder.err(std::string("command ") + call.name + " failed: " + e.what());
  } catch (...) {
    log::error(log::kLib, "command failed unexpectedly", {{"command", call.name}});
    call.responder.err(std::string("command ") + call.name + " failed");
  }
}

}  // namespace

std::string command_not_found_text(const std::string& name) { return "command " + name + " not found"; }

bool invoke_dispatch(Call call) {
  if (!call.app) return false;
  const CommandSpec* spec = call.app->commands.find(call.name);
  if (!spec) return false;
  if (spec->command_class == CommandClass::sync) {
    run_and_answer(*spec, call);
    return true;
  }
  auto app = call.app;
  app->runtime.spawn([spec, call = std::move(call)]() mutable { run_and_answer(*spec, call); });
  return true;
}

bool invoke_handler_shim(Call call) { return invoke_dispatch(std::move(call)); }

}  // namespace quillmor
