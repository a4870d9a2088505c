/*
 * Reads, replaces or clears the markup text of one target. The upsert keeps one row per target, so
 * a read needs just the first row, and it relies on target being unique in the table.
 */
#include "records/chart_analyses.hpp"

#include "db/database.hpp"
#include "db/statement.hpp"
#include "lib/text.hpp"

namespace quillmor::records {

Result<Value> get_chart_analysis(sqlite3* conn, const std::string& target) {
  auto stmt = db::Statement::prepare(conn, "SELECT shapes FROM chart_analyses WHERE target = ?1");
  if (!stmt) return Error(stmt.error()).context("reading chart analysis");
  stmt->bind(1, target);
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("reading chart analysis");
  // A target without a row answers null rather than an error.
  return *row ? Value(stmt->text(0)) : Value(nullptr);
}

Result<Value> save_chart_analysis(sqlite3* conn, const std::string& target, const std::string& shapes) {
  // The trimmed copy serves only the test for emptiness; the text is stored as it came, outer
  // whitespace included.
  auto trimmed = trim_unicode_whitespace(shapes);
  // No markup left means no row, so a curve without markup never has one.
  if (trimmed.empty() || trimmed == "[]") {
    if (auto s = db::run(conn, "clearing chart analysis", "DELETE FROM chart_analyses WHERE target = ?1", target); !s)
      return s.error();
    return Value(nullptr);
  }
  // The clock gives whole seconds, scaled to milliseconds: 1700000000 is stored as 1700000000000.
  if (auto s = db::run(conn, "writing chart analysis",
                       "INSERT INTO chart_analyses(target, shapes, updated_at) "
                       "VALUES(?1, ?2, CAST(strftime('%s','now') AS INTEGER) * 1000) "
                       "ON CONFLICT(target) DO UPDATE SET shapes = excluded.shapes, "
                       "updated_at = excluded.updated_at",
                       target, shapes);
      !s)
    return s.error();
  return Value(nullptr);
}

}  // namespace quillmor::records
