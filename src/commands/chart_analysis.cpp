#include "commands/chart_analysis.hpp"

#include "commands/db_command.hpp"
#include "db/statement.hpp"
#include "lib/args.hpp"
#include "lib/text.hpp"

namespace quillmor::commands {
namespace {

Result<Value> get_analysis(sqlite3* conn, const std::string& target) {
  auto stmt = db::Statement::prepare(conn, "SELECT shapes FROM chart_analyses WHERE target = ?1");
  if (!stmt) return Error(stmt.error()).context("reading chart analysis");
  stmt->bind(1, target);
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("reading chart analysis");
  return *row ? Value(stmt->text(0)) : Value(nullptr);
}

Result<Value> save_analysis(sqlite3* conn, const std::string& target, const std::string& shapes) {
  auto trimmed = trim_unicode_whitespace(shapes);
  // No markup left means no row, so a curve without markup never has one.
  if (trimmed.empty() || trimmed == "[]") {
    auto stmt = db::Statement::prepare(conn, "DELETE FROM chart_analyses WHERE target = ?1");
    if (!stmt) return Error(stmt.error()).context("clearing chart analysis");
    if (auto s = stmt->bind(1, target).run(); !s) return Error(s.error()).context("clearing chart analysis");
    return Value(nullptr);
  }
  auto stmt = db::Statement::prepare(conn,
                                     "INSERT INTO chart_analyses(target, shapes, updated_at) "
                                     "VALUES(?1, ?2, CAST(strftime('%s','now') AS INTEGER) * 1000) "
                                     "ON CONFLICT(target) DO UPDATE SET shapes = excluded.shapes, "
                                     "updated_at = excluded.updated_at");
  if (!stmt) return Error(stmt.error()).context("writing chart analysis");
  if (auto s = stmt->bind(1, target).bind(2, shapes).run(); !s) {
    return Error(s.error()).context("writing chart analysis");
  }
  return Value(nullptr);
}

}  // namespace

void register_chart_analysis_commands(CommandTable& table) {
  table.add("chart_analysis_get", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto target = arg<std::string>(call, "target");
    return with_lock(*database, [&](sqlite3* conn) { return get_analysis(conn, target); });
  });
  table.add("chart_analysis_save", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto target = arg<std::string>(call, "target");
    auto shapes = arg<std::string>(call, "shapes");
    return with_lock(*database, [&](sqlite3* conn) { return save_analysis(conn, target, shapes); });
  });
}

}  // namespace quillmor::commands
