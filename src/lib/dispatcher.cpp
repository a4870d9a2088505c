#include "lib/dispatcher.hpp"

#include <memory>
#include <optional>

#include "lib/answer.hpp"
#include "lib/app.hpp"

namespace quillmor {
namespace {

// Runs a handler and answers its call, unless the handler took over answering a success itself.
void run_and_answer(const CommandEntry& entry, Call& call) {
  answer(call.responder, call.name, [&]() -> std::optional<Result<Value>> {
    auto result = entry.handler(call);
    if (result && call.answering_later) return std::nullopt;
    return result;
  });
}

}  // namespace

std::string command_not_found_text(const std::string& name) { return "command " + name + " not found"; }

bool invoke_dispatch(Call call) {
  if (!call.app) return false;
  const CommandEntry* entry = call.app->commands.find(call.name);
  if (!entry) return false;
  // A long answer's handler runs here too, in the order of the calls: it takes what it reads from
  // where the caller stands and hands the building of its answer to a lane of its own.
  if (entry->command_class == CommandClass::sync || entry->command_class == CommandClass::long_answer) {
    run_and_answer(*entry, call);
    return true;
  }
  auto app = call.app;
  app->runtime.spawn([entry, call = std::move(call)]() mutable { run_and_answer(*entry, call); });
  return true;
}

bool invoke_handler_shim(Call call) { return invoke_dispatch(std::move(call)); }

}  // namespace quillmor
