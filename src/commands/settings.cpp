#include "commands/settings.hpp"

#include "commands/db_command.hpp"
#include "lib/args.hpp"
#include "records/settings.hpp"

namespace quillmor::commands {

void tell_pages_setting_stored(App& app, std::string_view key, std::string_view value) {
  Value payload = Value::object();
  payload["key"] = std::string(key);
  payload["value"] = std::string(value);
  app.events.emit("settings:changed", payload);
}

void tell_pages_settings_replaced(App& app) { app.events.emit("settings:changed", Value::object()); }

void register_settings_commands(CommandTable& table) {
  table.add("settings_get", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto key = arg<std::string>(call, "key");
    return with_lock(*database, [&](sqlite3* conn) -> Result<Value> {
      auto value = records::settings_get(conn, key);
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
    auto written = with_lock(*database, [&](sqlite3* conn) -> Result<Value> {
      if (auto s = records::settings_set(conn, key, value); !s) return s.error();
      return Value(nullptr);
    });
    if (written && call.app) tell_pages_setting_stored(*call.app, key, value);
    return written;
  });
  // The settings are a few short rows: read at once like one setting, never queued behind the
  // long listings (and their one read connection) that another page may be waiting for.
  table.add("settings_all", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    return with_lock(*database, [&](sqlite3* conn) { return records::settings_all(conn); });
  });
}

}  // namespace quillmor::commands
