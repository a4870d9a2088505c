#include "commands/settings.hpp"

#include "commands/db_command.hpp"
#include "db/statement.hpp"
#include "lib/args.hpp"

namespace quillmor::commands {

Result<std::optional<std::string>> settings_get(sqlite3* conn, const std::string& key) {
  auto stmt = db::Statement::prepare(conn, "SELECT value FROM settings WHERE key = ?1");
  if (!stmt) return Error(stmt.error()).context("reading setting");
  stmt->bind(1, key);
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("reading setting");
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(stmt->text(0));
}

Status settings_set(sqlite3* conn, const std::string& key, const std::string& value) {
  auto stmt = db::Statement::prepare(
      conn, "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (!stmt) return Error(stmt.error()).context("writing setting");
  stmt->bind(1, key).bind(2, value);
  if (auto s = stmt->run(); !s) return Error(s.error()).context("writing setting");
  return {};
}

Result<Value> settings_all(sqlite3* conn) {
  auto stmt = db::Statement::prepare(conn, "SELECT key, value FROM settings WHERE key NOT LIKE '\\_%' ESCAPE '\\'");
  if (!stmt) return Error(stmt.error()).context("preparing settings query");
  Value all = Value::object();
  bool first = true;
  while (true) {
    auto row = stmt->step();
    if (!row) return Error(row.error()).context(first ? "querying settings" : "reading settings row");
    first = false;
    if (!*row) break;
    all[stmt->text(0)] = stmt->text(1);
  }
  return all;
}

void register_settings_commands(CommandTable& table) {
  table.add("settings_get", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto key = arg<std::string>(call, "key");
    return with_lock(*database, [&](sqlite3* conn) -> Result<Value> {
      auto value = settings_get(conn, key);
      if (!value) return value.error();
      return value->has_value() ? Value(**value) : Value(nullptr);
    });
  });
  table.add("settings_set", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto key = arg<std::string>(call, "key");
    auto value = arg<std::string>(call, "value");
    // Keys beginning with "_" are the core's own (the local schedule numbering among them); the
    // page can neither see nor change them.
    if (key.starts_with('_')) return Error("settings whose key begins with \"_\" are reserved for the application");
    return with_lock(*database, [&](sqlite3* conn) -> Result<Value> {
      if (auto s = settings_set(conn, key, value); !s) return s.error();
      return Value(nullptr);
    });
  });
  table.add("settings_all", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return settings_all(conn); });
  });
}

}  // namespace quillmor::commands
