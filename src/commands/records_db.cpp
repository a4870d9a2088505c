#include "commands/records_db.hpp"

#include <cmath>

namespace quillmor::commands {

Status enqueue_outbox_event(sqlite3* conn, const std::string& event_uuid, std::string_view event_type,
                            const std::string& payload, const std::optional<std::string>& local_uuid,
                            std::int64_t created_at) {
  auto stmt = db::Statement::prepare(conn,
                                     "INSERT INTO sync_outbox (event_uuid, event_type, payload, local_uuid, created_at) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!stmt) return Error(stmt.error()).context("enqueueing outbox event");
  stmt->bind(1, event_uuid).bind(2, event_type).bind(3, payload).bind(4, local_uuid).bind(5, created_at);
  if (auto s = stmt->run(); !s) return Error(s.error()).context("enqueueing outbox event");
  return {};
}

Value finite_or_null(double value) { return std::isfinite(value) ? Value(value) : Value(nullptr); }

RowMapper& RowMapper::text(const char* key, int column) {
  if (stmt_.column_type(column) != SQLITE_TEXT) {
    ok_ = false;
    return *this;
  }
  out_[key] = stmt_.text(column);
  return *this;
}

RowMapper& RowMapper::optional_text(const char* key, int column) {
  if (stmt_.is_null(column)) {
    out_[key] = nullptr;
    return *this;
  }
  return text(key, column);
}

RowMapper& RowMapper::integer(const char* key, int column) {
  if (stmt_.column_type(column) != SQLITE_INTEGER) {
    ok_ = false;
    return *this;
  }
  out_[key] = stmt_.int64(column);
  return *this;
}

RowMapper& RowMapper::optional_integer(const char* key, int column) {
  if (stmt_.is_null(column)) {
    out_[key] = nullptr;
    return *this;
  }
  return integer(key, column);
}

RowMapper& RowMapper::real(const char* key, int column) {
  int type = stmt_.column_type(column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
    ok_ = false;
    return *this;
  }
  out_[key] = finite_or_null(stmt_.real(column));
  return *this;
}

RowMapper& RowMapper::optional_real(const char* key, int column) {
  if (stmt_.is_null(column)) {
    out_[key] = nullptr;
    return *this;
  }
  return real(key, column);
}

RowMapper& RowMapper::boolean(const char* key, int column) {
  if (stmt_.column_type(column) != SQLITE_INTEGER) {
    ok_ = false;
    return *this;
  }
  out_[key] = stmt_.int64(column) != 0;
  return *this;
}

}  // namespace quillmor::commands
