/*
 * Lets several accounts take turns in one database: the tables hold the rows of the account in
 * use, and those of the others wait as JSON in parked_rows. use_sync_account first renames old
 * account keys, then compares the stored account with the wanted one. The same account merges back
 * rows parked for it, a different one is refused unless take is set, and a permitted switch parks
 * the old rows before restoring the new. With no account stored, the wanted one adopts the outbox
 * events that have none. All of it runs inside one in_transaction call.
 */
#include "records/sync_account.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "db/statement.hpp"
#include "records/transaction.hpp"

namespace quillmor::records {
namespace {

// The tables that hold one account's records. Roasts stay: they are this machine's own archive.
constexpr std::array<std::string_view, 9> kAccountTables{
    "beans",  "suppliers", "warehouse_locations", "dry_inventory", "bean_purchases", "inventory_transactions",
    "schedules", "coffee_profiles", "cuppings",
};

// The settings the page keeps for the account in use: its team members and the invitations that
// wait for it, and its roast-planner record with the flag of an unsent change.
constexpr const char* kAccountSettings =
    R"(["team.v2","team.outbox.v1","roastPlannerSettings","roastPlannerSettings.dirty"])";

// Read from the schema at each use, so parking and restoring follow the table's present columns.
// fallback is SQL text, as SQLite reports it, with any quotes included, and can go into a
// statement as it stands.
struct Column {
  std::string name;
  std::optional<std::string> fallback;  // the column's default, for a NOT NULL column that has one
};

// The columns as the schema has them now. Names and defaults come from the schema, never from input.
Result<std::vector<Column>> columns_of(sqlite3* conn, std::string_view table) {
  // "notnull" is quoted because NOTNULL is also an SQLite keyword.
  auto stmt = db::Statement::prepare(conn, "SELECT name, \"notnull\", dflt_value FROM pragma_table_info(?1)");
  if (!stmt) return Error(stmt.error()).context("reading table columns");
  stmt->bind(1, table);
  std::vector<Column> columns;
  while (true) {
    auto row = stmt->step();
    if (!row) return Error(row.error()).context("reading table columns");
    if (!*row) break;
    Column column{stmt->text(0), std::nullopt};
    // Nullable columns get no fallback, so a NULL that was parked comes back as NULL instead of
    // turning into the default.
    if (stmt->int64(1) != 0 && !stmt->is_null(2)) column.fallback = stmt->text(2);
    columns.push_back(std::move(column));
  }
  if (columns.empty()) return Error("no such table").context("reading table columns");
  return columns;
}

// Adds the quotes and escapes nothing, which suits names from the schema and the constants above
// as long as they contain no quote.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Moves the whole table without a WHERE, because its rows all belong to the account in use.
// Columns id and name give json_object('id', "id", 'name', "name"), one object per row. The copy
// must come before the delete, which empties the table.
Status park_table(sqlite3* conn, std::string_view table, const std::vector<Column>& columns, const std::string& account) {
  std::string object = "json_object(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) object += ", ";
    object += "'" + columns[i].name + "', " + quoted(columns[i].name);
  }
  object += ")";
  const std::string table_name(table);
  const std::string park = "INSERT INTO parked_rows (account, table_name, row_json) SELECT ?1, ?2, " + object +
                           " FROM " + quoted(table_name);
  if (auto s = db::run(conn, "parking account rows", park, account, table); !s) return s;
  return db::run(conn, "parking account rows", "DELETE FROM " + quoted(table_name));
}

// A row parked before a column was added gets that column's default.
// `merging`: the tables hold the account's rows already (rows it parked under an old key come back
// beside them); a row the tables hold again, as pulled since, stays as it is there.
Status unpark_table(sqlite3* conn, std::string_view table, const std::vector<Column>& columns,
                    const std::string& account, bool merging = false) {
  // Builds two parallel lists, so each name must stay level with its value. A column unit with the
  // default 'kg' becomes COALESCE(json_extract(row_json, '$."unit"'), 'kg'); json_extract gives
  // NULL for a key the parked row lacks, and COALESCE then takes the default.
  std::string names;
  std::string values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      names += ", ";
      values += ", ";
    }
    names += quoted(columns[i].name);
    const std::string value = "json_extract(row_json, '$.\"" + columns[i].name + "\"')";
    values += columns[i].fallback ? "COALESCE(" + value + ", " + *columns[i].fallback + ")" : value;
  }
  const std::string table_name(table);
  // Outside a merge the insert is a plain one, so a clash with a row already in the table is
  // reported as an error instead of being dropped.
  const std::string unpark = std::string(merging ? "INSERT OR IGNORE INTO " : "INSERT INTO ") + quoted(table_name) + " (" + names + ") SELECT " + values +
                             " FROM parked_rows WHERE account = ?1 AND table_name = ?2 ORDER BY rowid";
  if (auto s = db::run(conn, "restoring account rows", unpark, account, table); !s) return s;
  // Removes the parked copies that OR IGNORE passed over as well, so an older version of a row
  // does not return at a later merge.
  return db::run(conn, "restoring account rows", "DELETE FROM parked_rows WHERE account = ?1 AND table_name = ?2",
                 account, table);
}

// Settings share parked_rows under the table name 'settings', which is not among kAccountTables,
// so unpark_table does not pick them up. The key list is bound as JSON text and spread into rows
// by json_each.
Status park_settings(sqlite3* conn, const std::string& account) {
  if (auto s = db::run(conn, "parking account settings",
                       "INSERT INTO parked_rows (account, table_name, row_json) "
                       "SELECT ?1, 'settings', json_object('key', key, 'value', value) FROM settings "
                       "WHERE key IN (SELECT value FROM json_each(?2))",
                       account, std::string(kAccountSettings));
      !s) {
    return s;
  }
  return db::run(conn, "parking account settings", "DELETE FROM settings WHERE key IN (SELECT value FROM json_each(?1))",
                 std::string(kAccountSettings));
}

// In a merge the value now in settings wins; in a switch the parked value does.
Status unpark_settings(sqlite3* conn, const std::string& account, bool merging = false) {
  if (auto s = db::run(conn, "restoring account settings",
                       std::string(merging ? "INSERT OR IGNORE" : "INSERT OR REPLACE") + " INTO settings (key, value) "
                       "SELECT json_extract(row_json, '$.key'), json_extract(row_json, '$.value') FROM parked_rows "
                       "WHERE account = ?1 AND table_name = 'settings' ORDER BY rowid",
                       account);
      !s) {
    return s;
  }
  return db::run(conn, "restoring account settings",
                 "DELETE FROM parked_rows WHERE account = ?1 AND table_name = 'settings'", account);
}

Result<std::optional<std::string>> account_in_use(sqlite3* conn) {
  auto stmt = db::Statement::prepare(conn, "SELECT value FROM settings WHERE key = '_sync_account'");
  if (!stmt) return Error(stmt.error()).context("reading the account in use");
  auto row = stmt->step();
  if (!row) return Error(row.error()).context("reading the account in use");
  // An empty stored value counts as no account, the same as a missing row.
  if (!*row || stmt->text(0).empty()) return std::optional<std::string>{};
  return std::optional<std::string>{stmt->text(0)};
}

// An old key "host|name" that names the alias: the host in any letter case, the name exactly.
constexpr const char* kOldKeyMatches =
    "instr(%1, '|') > 0 AND lower(substr(%1, 1, instr(%1, '|') - 1)) = lower(?2) "
    "AND substr(%1, instr(%1, '|') + 1) = ?3 AND %1 <> ?1";

// Puts the column name in place of each %1, while ?1, ?2 and ?3 stay for the account, host and
// name. For "HOST|ann" the bar is at 5, so characters 1 to 4 are the host and those from 6 on the
// name: it matches host "host" and name "ann", but not "Ann". The search resumes where it
// replaced, so the column must not contain %1 itself.
std::string old_key_matches(const std::string& column) {
  std::string sql = kOldKeyMatches;
  for (auto at = sql.find("%1"); at != std::string::npos; at = sql.find("%1", at)) sql.replace(at, 2, column);
  return sql;
}

// The key is stored in three places, and all three are renamed together; otherwise the account's
// events or parked rows would stay under a name that is no longer looked up.
Status take_over_old_keys(sqlite3* conn, const std::string& account, const AccountAlias& alias) {
  if (auto s = db::run(conn, "renaming the account's events",
                       "UPDATE sync_outbox SET account = ?1 WHERE " + old_key_matches("account"), account, alias.host,
                       alias.name);
      !s) {
    return s;
  }
  if (auto s = db::run(conn, "renaming the account's parked rows",
                       "UPDATE parked_rows SET account = ?1 WHERE " + old_key_matches("account"), account, alias.host,
                       alias.name);
      !s) {
    return s;
  }
  return db::run(conn, "renaming the account in use",
                 "UPDATE settings SET value = ?1 WHERE key = '_sync_account' AND " + old_key_matches("value"), account,
                 alias.host, alias.name);
}

}  // namespace

Result<Value> use_sync_account(sqlite3* conn, const std::string& account, const std::vector<AccountAlias>& aliases,
                               bool take) {
  // An empty name could not be kept, since account_in_use reads an empty value as no account.
  if (account.empty()) return Error("an account is needed").context("choosing the account");
  return in_transaction(conn, "starting account txn", "committing account change", [&]() -> Result<Value> {
    // Must precede account_in_use: an account stored under its old key then already reads as the
    // wanted one and takes the merging branch, not the refusal or the switch.
    for (const auto& alias : aliases) {
      if (auto s = take_over_old_keys(conn, account, alias); !s) return s.error();
    }
    auto previous = account_in_use(conn);
    if (!previous) return previous.error();
    Value answer = Value::object();
    answer["previous"] = *previous ? Value(**previous) : Value(nullptr);
    answer["switched"] = false;
    if (*previous && **previous == account) {
      // Rows the account parked under an old key while another key was in use come back.
      for (auto table : kAccountTables) {
        auto columns = columns_of(conn, table);
        if (!columns) return columns.error();
        if (auto s = unpark_table(conn, table, *columns, account, true); !s) return s.error();
      }
      if (auto s = unpark_settings(conn, account, true); !s) return s.error();
      return answer;
    }
    // A refusal is an ordinary answer with "refused" set, not an error. It names the account in
    // use under "previous" and leaves the tables as they are.
    if (*previous && !take) {
      answer["refused"] = true;
      return answer;
    }
    // For each table, parking comes first: restoring first would mix the new account's rows in and
    // then park them under the old name. One reading of the columns serves both steps. Without a
    // previous account nothing moves: the rows present simply become this account's, and
    // "switched" stays false.
    if (*previous) {
      for (auto table : kAccountTables) {
        auto columns = columns_of(conn, table);
        if (!columns) return columns.error();
        if (auto s = park_table(conn, table, *columns, **previous); !s) return s.error();
        if (auto s = unpark_table(conn, table, *columns, account); !s) return s.error();
      }
      if (auto s = park_settings(conn, **previous); !s) return s.error();
      if (auto s = unpark_settings(conn, account); !s) return s.error();
      answer["switched"] = true;
    } else if (auto s = db::run(conn, "adopting events", "UPDATE sync_outbox SET account = ?1 WHERE account IS NULL",
                                account);
               !s) {
      return s.error();
    }
    // Reached after a switch or a first adoption, not after a merge or a refusal. Written last
    // because the steps above still work with the previous account.
    if (auto s = db::run(conn, "writing the account in use",
                         "INSERT INTO settings (key, value) VALUES ('_sync_account', ?1) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         account);
        !s) {
      return s.error();
    }
    return answer;
  });
}

}  // namespace quillmor::records
