#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "lib/app.hpp"
#include "lib/call.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor {

// Answers a call with a command's outcome: its value, or its error's outermost phrase with the
// storage cause under it, if any (answer_text).
void answer(const Responder& responder, const Result<Value>& result);

// Answers with the exception being handled: an argument error with its own text, anything else
// logged and answered as the command's failure. Call only inside a catch block.
void answer_current_exception(const Responder& responder, const std::string& command);

// Runs a command's work and answers with its outcome, whatever happens inside: an exception that
// escapes is answered as an error text, never a hung promise or a crash. Work that returns an
// optional outcome answers nothing when it returns none (the command answers later itself).
template <class Work>
void answer(const Responder& responder, const std::string& command, Work&& work) {
  try {
    auto outcome = std::forward<Work>(work)();
    if constexpr (std::is_same_v<decltype(outcome), std::optional<Result<Value>>>) {
      if (outcome) answer(responder, *outcome);
    } else {
      answer(responder, outcome);
    }
  } catch (...) {
    answer_current_exception(responder, command);
  }
}

// Runs a command's waiting part on the blocking pool and answers the call from there, so waits on
// threads, devices or other programs never hold the main thread or one of the few workers.
// Returns at once; `work` returns Result<Value>.
template <class Work>
Result<Value> answer_from_blocking_pool(Call& call, Work work) {
  Responder responder = call.answer_later();
  call.app->runtime.spawn_blocking([responder, name = call.name, work = std::move(work)]() mutable {
    answer(responder, name, work);
  });
  return Value(nullptr);
}

// The same on the threads of one kind of wait (another program, the network): answered from
// there, or at once with `busy` when that kind already has as many calls in flight as it allows.
template <class Work>
Result<Value> answer_from_waiting_lane(Call& call, WaitKind kind, const char* busy, Work work) {
  Responder responder = call.answer_later();
  const bool taken = call.app->runtime.spawn_waiting(kind, [responder, name = call.name, work = std::move(work)]() mutable {
    answer(responder, name, work);
  });
  if (!taken) responder.err(busy);
  return Value(nullptr);
}

}  // namespace quillmor
