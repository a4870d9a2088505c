/*
 * Checks what creating and migrating the SQLite schema leaves in a database, using a temporary
 * folder for each test. The helpers read column names, counts and settings back over the raw
 * connection, which comes either from open_database through its lock guard or straight from
 * open_connection. Tests that need an older or altered database write it in an inner scope, so
 * their handles are released before open_database runs on the same folder. The last test covers
 * the clock and user name helpers and needs no database.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.hpp"
#include "db/schema.hpp"
#include "db/statement.hpp"
#include "lib/clock.hpp"
#include "support/temp_dir.hpp"

namespace quillmor::db {
namespace {

using quillmor::testing::TempDir;

std::vector<std::string> column_list(sqlite3* conn, const std::string& table) {
  auto stmt = Statement::prepare(conn, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
  stmt->bind(1, table);
  std::vector<std::string> names;
  while (*stmt->step()) names.push_back(stmt->text(0));
  return names;
}

// The query must yield a row, as count(*) without GROUP BY does even on an empty table. Only the
// first column of the first row is read.
std::int64_t count(sqlite3* conn, const char* sql) {
  auto stmt = Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt.ok()) << sql;
  EXPECT_TRUE(*stmt->step());
  return stmt->int64(0);
}

std::string setting(sqlite3* conn, const char* key) {
  auto stmt = Statement::prepare(conn, "SELECT value FROM settings WHERE key = ?1");
  stmt->bind(1, key);
  return *stmt->step() ? stmt->text(0) : "<none>";
}

TEST(Schema, FreshDatabaseHasEveryTableIndexAndSeed) {
  TempDir dir;
  // The test creates neither folder level, so opening has to make both.
  auto db = open_database(dir.path() / "nested" / "folder");
  ASSERT_TRUE(db.ok()) << db.error().report();
  auto guard = (*db)->lock();
  auto* conn = guard->conn();
  EXPECT_EQ(count(conn, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 19);
  // The underscore in LIKE matches any one character, but the prefix still leaves out the
  // sqlite_autoindex entries that SQLite makes for UNIQUE and PRIMARY KEY.
  EXPECT_EQ(count(conn, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"), 26);
  EXPECT_EQ(count(conn, "SELECT count(*) FROM settings"), 2);
  EXPECT_EQ(setting(conn, "_schema_version"), "5");
  EXPECT_EQ(setting(conn, "_local_num_seq"), "-1000");
  // The order holds for fresh databases only. weight_state, actual_green_kg and roast_status stand
  // before created_at here, while ALTER TABLE ADD COLUMN would put them behind it in an upgraded
  // table.
  const std::vector<std::string> schedules = {
      "local_uuid", "local_num", "id", "didadir_event_uuid", "dry_inventory_id", "bean_name_snapshot",
      "green_weight_kg", "scheduled_date", "scheduled_time", "roaster_id", "assigned_user_id", "roast_profile_id",
      "sync_status", "weight_state", "actual_green_kg", "roast_status", "created_at", "actual_roasted_kg",
      "roaster_name_snapshot", "operator_name_snapshot", "roast_profile_name_snapshot", "batch_number"};
  EXPECT_EQ(column_list(conn, "schedules"), schedules);
  EXPECT_EQ(column_list(conn, "roasts").size(), 17u);
  EXPECT_EQ(count(conn, "SELECT count(*) FROM pragma_journal_mode WHERE journal_mode = 'wal'"), 1);
}

// A lower stored version is raised to 5 and a higher one is left alone. The "10" case needs a
// numeric comparison: as text "10" sorts before "5" and would be overwritten.
TEST(Schema, ReopeningChangesNothingAndSchemaVersionsCompareAsNumbers) {
  TempDir dir;
  struct Case {
    const char* stored;
    const char* after;
  };
  const Case cases[] = {{"3", "5"}, {"5", "5"}, {"9", "9"}, {"10", "10"}};
  // The cases share one folder, so each starts from the database the one before left behind.
  for (const auto& c : cases) {
    {
      auto db = open_database(dir.path());
      ASSERT_TRUE(db.ok());
      auto guard = (*db)->lock();
      auto stmt = Statement::prepare(guard->conn(), "UPDATE settings SET value = ?1 WHERE key = '_schema_version'");
      ASSERT_TRUE(stmt->bind(1, c.stored).run());
      // -1042 differs from the seed -1000, so seeding again on reopen would show. Emptying extra
      // before the insert keeps its count at 1 in each round.
      ASSERT_TRUE(exec(guard->conn(), "UPDATE settings SET value = '-1042' WHERE key = '_local_num_seq';"
                                      "CREATE TABLE IF NOT EXISTS extra(x); DELETE FROM extra;"
                                      "INSERT INTO extra VALUES (1); INSERT OR REPLACE INTO settings VALUES ('ui', 'kept')"));
    }
    auto db = open_database(dir.path());
    ASSERT_TRUE(db.ok()) << db.error().report();
    auto guard = (*db)->lock();
    EXPECT_EQ(setting(guard->conn(), "_schema_version"), c.after) << c.stored;
    EXPECT_EQ(setting(guard->conn(), "_local_num_seq"), "-1042");
    EXPECT_EQ(setting(guard->conn(), "ui"), "kept");
    EXPECT_EQ(count(guard->conn(), "SELECT count(*) FROM extra"), 1);
  }
}

// Row 'u' is inserted before the late columns exist, so the values read from it afterwards can
// only come from the migration.
TEST(Schema, OldDatabaseGainsLateColumnsWithDefaults) {
  TempDir dir;
  {
    // The plain CREATE TABLE statements need a file without these tables, hence open_connection.
    // kDatabaseFileName makes open_database find the same file later.
    auto conn = open_connection(dir.path() / kDatabaseFileName);
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(exec(conn->get(),
                     "CREATE TABLE schedules (local_uuid TEXT PRIMARY KEY, local_num INTEGER NOT NULL UNIQUE,"
                     " id INTEGER UNIQUE, didadir_event_uuid TEXT UNIQUE, dry_inventory_id INTEGER NOT NULL,"
                     " bean_name_snapshot TEXT, green_weight_kg REAL NOT NULL, scheduled_date TEXT NOT NULL,"
                     " scheduled_time TEXT, roaster_id INTEGER, assigned_user_id INTEGER, roast_profile_id INTEGER,"
                     " sync_status TEXT NOT NULL DEFAULT 'pending_push', created_at INTEGER NOT NULL);"
                     "INSERT INTO schedules(local_uuid, local_num, dry_inventory_id, green_weight_kg, scheduled_date,"
                     " created_at) VALUES ('u', -1001, 7, 8.0, '2026-01-01', 1);"
                     "CREATE TABLE roasts (local_uuid TEXT PRIMARY KEY, didadir_event_uuid TEXT UNIQUE,"
                     " roast_schedule_id INTEGER, payload TEXT NOT NULL, total_seconds REAL, created_at INTEGER NOT NULL);"
                     "CREATE TABLE sync_outbox (event_uuid TEXT PRIMARY KEY, event_type TEXT NOT NULL,"
                     " payload TEXT NOT NULL, local_uuid TEXT, created_at INTEGER NOT NULL,"
                     " attempts INTEGER NOT NULL DEFAULT 0, last_error TEXT, completed_at INTEGER, result TEXT);"
                     "INSERT INTO sync_outbox(event_uuid, event_type, payload, created_at) VALUES ('e', 'receive', '{}', 3);"));
  }
  auto db = open_database(dir.path());
  ASSERT_TRUE(db.ok()) << db.error().report();
  auto guard = (*db)->lock();
  auto stmt = Statement::prepare(guard->conn(), "SELECT weight_state, roast_status FROM schedules WHERE local_uuid = 'u'");
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(stmt->text(0), "pending");
  EXPECT_EQ(stmt->text(1), "planned");
  auto roasts = column_list(guard->conn(), "roasts");
  EXPECT_EQ(roasts.back(), "schedule_local_uuid");
  // Six columns were created by hand and six are added. A fresh roasts table has 17, so an
  // upgraded one does not end up with the same set.
  EXPECT_EQ(roasts.size(), 12u);
  // A queued event of an older version stays queued, with no account until one is connected.
  EXPECT_EQ(count(guard->conn(), "SELECT count(*) FROM sync_outbox WHERE event_uuid = 'e' AND account IS NULL"
                                 " AND completed_at IS NULL"), 1);
}

// SQLite calls this while it prepares a statement, and SQLITE_DENY makes that fail with "not
// authorized". Other actions pass, so only the ALTER TABLE steps are hit.
int deny_alter(void*, int action, const char*, const char*, const char*, const char*) {
  return action == SQLITE_ALTER_TABLE ? SQLITE_DENY : SQLITE_OK;
}

TEST(Schema, MigrationFailureOtherThanDuplicateColumnIsReported) {
  TempDir dir;
  auto conn = open_connection(dir.path() / kDatabaseFileName);
  ASSERT_TRUE(conn.ok());
  // An up-to-date database only meets "duplicate column name" and succeeds.
  ASSERT_TRUE(migrate_schema(conn->get()));
  ASSERT_TRUE(migrate_schema(conn->get()));
  // An old database whose migrations cannot run must not open as if it were complete.
  ASSERT_TRUE(exec(conn->get(), "ALTER TABLE schedules DROP COLUMN batch_number"));
  // This must follow the DROP COLUMN above, which is an ALTER TABLE too and would be refused.
  sqlite3_set_authorizer(conn->get(), deny_alter, nullptr);
  auto status = migrate_schema(conn->get());
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().report().find("not authorized"), std::string::npos) << status.error().report();
}

// USER is looked at first, and an empty value still counts as set: it wins over USERNAME "other".
// Only an unset USER falls through to USERNAME, and with both unset the result is "unknown".
TEST(Schema, ClockAndUserHelpers) {
  EXPECT_GT(now_ms(), 1'700'000'000'000);
  const char* saved_user = std::getenv("USER");
  const char* saved_username = std::getenv("USERNAME");
  setenv("USER", "", 1);
  setenv("USERNAME", "other", 1);
  EXPECT_EQ(current_os_user(), "");
  unsetenv("USER");
  EXPECT_EQ(current_os_user(), "other");
  unsetenv("USERNAME");
  EXPECT_EQ(current_os_user(), "unknown");
  if (saved_user) setenv("USER", saved_user, 1);
  if (saved_username) setenv("USERNAME", saved_username, 1);
}

}  // namespace
}  // namespace quillmor::db
