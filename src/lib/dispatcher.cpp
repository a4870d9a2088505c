#include "lib/dispatcher.hpp"

#include <optional>

#include "lib/answer.hpp"
#include "lib/app.hpp"

namespace quillmor {
namespace {

// Runs a handler and answers its call, unless the handler took over answering a success itself.
void run_and_answer(const CommandSpec& spec, Call& call) {
  answer(call.responder, call.name, [&]() -> std::optional<Result<Value>> {
    auto result = spec.handler(call);
    if (result && call.answering_later) return std::nullopt;
    return result;
  });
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
