/*
 * Stores text values by key in the settings table. Writing an existing key replaces its value, and
 * the full listing leaves out keys that begin with an underscore.
 */
#include "records/settings.hpp"

#include "db/statement.hpp"

namespace quillmor::records {

Result<std::optional<std::string>> settings_get(sqlite3* conn, const std::string& key) {
  auto stmt = db::Statement::prepare(conn, "SELECT value FROM settings WHERE key = ?1");
  if (!stmt) return Error(stmt.error()).context("reading setting");
  stmt->bind(1, key);
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("reading setting");
  // A missing key gives an empty optional, which is distinct from a stored empty string.
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(stmt->text(0));
}

Status settings_set(sqlite3* conn, const std::string& key, const std::string& value) {
  return db::run(
      conn, "writing setting",
      "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", key,
      value);
}

Result<Value> settings_all(sqlite3* conn) {
  // An unescaped underscore matches any character in LIKE and would exclude every nonempty key;
  // escaped, it excludes '_sync_account' and keeps 'team.v2'.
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

}  // namespace quillmor::records
