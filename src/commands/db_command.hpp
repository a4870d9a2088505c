#pragma once

#include <utility>

#include "db/database.hpp"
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

// Runs work that only reads on the database's read-only connection, so that a long listing keeps
// no other command waiting for the lock.
template <class Work>
Result<Value> with_read_lock(db::Database& database, Work&& work) {
  auto guard = database.read_lock();
  if (!guard) return guard.error();
  return std::forward<Work>(work)(guard->conn());
}

// The answer of a command whose work answers nothing but success: null, or the failure.
inline Result<Value> status_answer(const Status& status) {
  if (!status) return status.error();
  return Value(nullptr);
}

}  // namespace quillmor::commands
