#pragma once

#include <sqlite3.h>

#include <utility>

#include "db/statement.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// Runs `work` (returning Result<Value>) inside one transaction: all of its writes commit together
// or none does. The phrases name the begin and commit failures of the calling command.
template <class Work>
Result<Value> in_transaction(sqlite3* conn, const char* begin_phrase, const char* commit_phrase, Work&& work) {
  auto txn = db::Transaction::begin(conn);
  if (!txn) return Error(txn.error()).context(begin_phrase);
  Result<Value> result = std::forward<Work>(work)();
  if (!result) return result;  // the transaction rolls back as it goes away
  if (auto s = txn->commit(); !s) return Error(s.error()).context(commit_phrase);
  return result;
}

}  // namespace quillmor::records
