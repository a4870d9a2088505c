#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/record_reader.hpp"
#include "db/statement.hpp"
#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::commands {

// Writes one pending outbox event; every local change that the cloud must learn about calls this
// inside the same transaction as its own rows, so the change and its event stand or fall together.
Status enqueue_outbox_event(sqlite3* conn, const std::string& event_uuid, std::string_view event_type,
                            const std::string& payload, const std::optional<std::string>& local_uuid,
                            std::int64_t created_at);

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

// Maps the columns of one result row onto a JSON record, checking each stored value's kind: a
// value its key cannot take (text in a number column, a real in an integer column) marks the row
// as not mapping instead of handing the page a wrong type.
class RowMapper {
 public:
  RowMapper(const db::Statement& stmt, Value& out) : stmt_(stmt), out_(out) {}
  RowMapper& text(const char* key, int column);
  RowMapper& optional_text(const char* key, int column);
  RowMapper& integer(const char* key, int column);
  RowMapper& optional_integer(const char* key, int column);
  // Stored integers count as numbers; a value that is not finite is written as null.
  RowMapper& real(const char* key, int column);
  RowMapper& optional_real(const char* key, int column);
  // An integer column handed out as true when not 0.
  RowMapper& boolean(const char* key, int column);
  bool ok() const { return ok_; }
  // The first refused column in the database layer's own words:
  // "Invalid column type Text at index: 9, name: total_seconds".
  const std::string& failure() const { return failure_; }

 private:
  void refuse(int column);
  const db::Statement& stmt_;
  Value& out_;
  bool ok_ = true;
  std::string failure_;
};

// Binds one field of a record read by the strict reader to a statement parameter: null as NULL,
// integers and numbers as themselves, texts as text, booleans as 1 or 0, any_json as its compact text.
void bind_record_field(db::Statement& stmt, int parameter, const RecordValues& record, std::size_t field,
                       FieldKind kind);

// A stored or computed number as JSON: a double, or null when it is not finite.
Value finite_or_null(double value);

}  // namespace quillmor::commands
