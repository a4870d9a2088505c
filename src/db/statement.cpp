/*
 * Wraps SQLite's C calls so that failures come back as Error values and destructors release what
 * is held. A statement is prepared, given its values by chained binds and stepped, and its columns
 * are read while a row is current. Binds report nothing themselves: the first failure stays in
 * bind_error_, and step() returns it without running the statement. Transaction keeps a connection
 * pointer that a successful commit() clears, and that pointer decides whether the destructor rolls
 * back.
 */
#include "db/statement.hpp"

namespace quillmor::db {

Error sqlite_error(sqlite3* conn) {
  return Error(conn ? sqlite3_errmsg(conn) : "out of memory", "sqlite");
}

Status exec(sqlite3* conn, const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(conn, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  // The message is copied before its buffer is freed; SQLite may leave it null, and then the
  // result code's general text is used.
  std::string text = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return Error(text, "sqlite");
}

Result<Statement> Statement::prepare(sqlite3* conn, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so sql needs no closing NUL. Only the first statement is compiled, and
  // no tail is asked for; several statements at once go through exec().
  int rc = sqlite3_prepare_v2(conn, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return sqlite_error(conn);
  }
  return Statement(conn, stmt);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The handle held so far is finalised before it is overwritten, or it would leak. The other
    // side is nulled below, so its destructor finalises nothing.
    sqlite3_finalize(stmt_);
    conn_ = other.conn_;
    stmt_ = other.stmt_;
    bind_error_ = other.bind_error_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go away before
  // step(). A view whose data pointer is null binds NULL, not an empty string.
  int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind(int index, double value) {
  int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Statement& Statement::bind_null(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
  return *this;
}

Result<bool> Statement::step() {
  if (bind_error_ != SQLITE_OK) return Error(sqlite3_errstr(bind_error_), "sqlite");
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return sqlite_error(conn_);
}

Status Statement::run() {
  while (true) {
    auto r = step();
    if (!r) return r.error();
    if (!*r) return {};
  }
}

Statement& Statement::reset() {
  // A reset keeps the bound values, so they are cleared separately: a parameter not bound again is
  // NULL, not the previous run's value.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_ = SQLITE_OK;
  return *this;
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::text(int column) const {
  return std::string(text_view(column));
}

std::string_view Statement::text_view(int column) const {
  // The text is fetched first because that call may convert the value, and the byte count must be
  // that of the converted form. NULL gives an empty view, so only is_null() tells it from ''.
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view();
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<std::int64_t> Statement::optional_int64(int column) const {
  if (is_null(column)) return std::nullopt;
  return int64(column);
}

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::optional<double> Statement::optional_real(int column) const {
  if (is_null(column)) return std::nullopt;
  return real(column);
}

int Statement::column_type(int column) const { return sqlite3_column_type(stmt_, column); }
int Statement::column_count() const { return sqlite3_column_count(stmt_); }
std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

Result<Transaction> Transaction::begin(sqlite3* conn) {
  // IMMEDIATE asks for the write lock here, so a competing writer shows up as a failed begin and
  // not midway through the work.
  if (auto s = exec(conn, "BEGIN IMMEDIATE"); !s) return s.error();
  return Transaction(conn);
}

Transaction::~Transaction() {
  if (conn_) (void)exec(conn_, "ROLLBACK");
}

Status Transaction::commit() {
  auto s = exec(conn_, "COMMIT");
  // A COMMIT that fails, for example as busy, can leave the transaction open, so the pointer is
  // kept for another try or for the destructor's ROLLBACK.
  if (s) conn_ = nullptr;
  return s;
}

}  // namespace quillmor::db
