#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "db/database.hpp"
#include "lib/answer.hpp"
#include "lib/call.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::commands {

// Runs a database command's SQL work under the lock; a poisoned lock answers its text and runs nothing.
template <class Work>
Result<Value> with_lock(db::Database& database, Work&& work) {
  auto guard = database.lock();
  if (!guard) return guard.error();
  return std::forward<Work>(work)(guard->conn());
}

// A listing's answer: its read begins here, where the page's calls are handed on one at a time, so
// it lists what the calls the page sent before it left and nothing of those sent after; the answer
// is built on the long answers' lane and sent from there, while the page's next calls are answered
// meanwhile. `work(conn)` returns the answer as a value, or as JSON text it wrote itself.
template <class Work>
Result<Value> answer_from_snapshot(Call& call, db::Database& database, Work work) {
  auto snapshot = database.begin_read_snapshot();
  if (!snapshot) return snapshot.error();
  Responder responder = call.answer_later();
  auto held = std::make_shared<db::Database::ReadSnapshot>(std::move(*snapshot));
  auto build = [responder, name = call.name, held, work = std::move(work)]() mutable {
    answer(responder, name, [&]() -> std::optional<Result<Value>> {
      auto built = work(held->conn());
      if constexpr (std::is_same_v<decltype(built), Result<std::string>>) {
        if (!built) return Result<Value>(built.error());
        responder.ok_text(std::move(built.value()));
        return std::nullopt;
      } else {
        return Result<Value>(std::move(built));
      }
    });
  };
  // With no room on the lane (more listings in flight than pages could ask for) it is built here
  // rather than failing.
  if (!call.app->runtime.spawn_waiting(WaitKind::long_answer, build)) build();
  return Value(nullptr);
}

// The answer of a command whose work answers nothing but success: null, or the failure.
inline Result<Value> status_answer(const Status& status) {
  if (!status) return status.error();
  return Value(nullptr);
}

}  // namespace quillmor::commands
