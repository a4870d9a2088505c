#pragma once

#include <exception>
#include <string>
#include <utility>

#include "lib/app.hpp"
#include "lib/call.hpp"
#include "lib/logging.hpp"

namespace quillmor::commands {

// Runs a command's waiting part on the blocking pool and answers the call from there, so waits
// on threads or devices never hold one of the few workers. Returns at once; `work` returns
// Result<Value> and its failure is answered with the outermost phrase, like the dispatcher does.
template <class Work>
Result<Value> answer_from_blocking_pool(Call& call, Work work) {
  Responder responder = call.answer_later();
  call.app->runtime.spawn_blocking([responder, name = call.name, work = std::move(work)]() mutable {
    try {
      Result<Value> result = work();
      if (result) {
        responder.ok(result.value());
      } else {
        responder.err(result.error().display());
      }
    } catch (const std::exception& e) {
      log::error(log::kLib, "command failed unexpectedly", {{"command", name}, {"error", e.what()}});
      responder.err("command " + name + " failed: " + e.what());
    } catch (...) {
      log::error(log::kLib, "command failed unexpectedly", {{"command", name}});
      responder.err("command " + name + " failed");
    }
  });
  return Value(nullptr);
}

}  // namespace quillmor::commands
