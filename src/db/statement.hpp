#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace quillmor::db {

// SQLite's message for the connection's last failure, as an error value.
Error sqlite_error(sqlite3* conn);

// Runs one or more statements without parameters.
Status exec(sqlite3* conn, const char* sql);

// One prepared statement, finalised when it goes away. All values are bound, never spliced into SQL.
class Statement {
 public:
  static Result<Statement> prepare(sqlite3* conn, std::string_view sql);
  Statement(Statement&& other) noexcept : conn_(other.conn_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind_null(int index);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // true: a row is ready; false: done. A bind failure surfaces here too.
  Result<bool> step();
  // Steps to the end, for statements that return no rows.
  Status run();
  Statement& reset();

  bool is_null(int column) const;
  std::string text(int column) const;
  // The text without a copy; valid until the next step, reset or read of the same column.
  std::string_view text_view(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t int64(int column) const;
  std::optional<std::int64_t> optional_int64(int column) const;
  double real(int column) const;
  std::optional<double> optional_real(int column) const;
  int column_type(int column) const;
  int column_count() const;
  std::string column_name(int column) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  Statement(sqlite3* conn, sqlite3_stmt* stmt) : conn_(conn), stmt_(stmt) {}
  sqlite3* conn_;
  sqlite3_stmt* stmt_;
  int bind_error_ = SQLITE_OK;
};

// Prepares `sql`, binds `args` to ?1, ?2, ... in order and steps it to the end. Any failure is
// wrapped in `phrase`, the caller's name for the step.
template <class... Args>
Status run(sqlite3* conn, const char* phrase, std::string_view sql, const Args&... args) {
  auto stmt = Statement::prepare(conn, sql);
  if (!stmt) return Error(stmt.error()).context(phrase);
  int index = 0;
  (stmt->bind(++index, args), ...);
  if (auto s = stmt->run(); !s) return Error(s.error()).context(phrase);
  return {};
}

// Runs BEGIN IMMEDIATE now and ROLLBACK when it goes away without commit().
class Transaction {
 public:
  static Result<Transaction> begin(sqlite3* conn);
  Transaction(Transaction&& other) noexcept : conn_(other.conn_) { other.conn_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(sqlite3* conn) : conn_(conn) {}
  sqlite3* conn_;
};

}  // namespace quillmor::db
