/*
 * Checks the two operations that replace live data, restoring a snapshot and resetting the
 * database, and the log kept of resets. One that goes ahead first takes a safety snapshot,
 * pre_restore or pre_reset, so a refusal is checked both by its error and by the absence of such a
 * file. Outbox rows still waiting to sync block either operation unless it is forced, but force
 * does not help an unusable snapshot or an outbox that cannot be counted. Tests change the live
 * data with sql(), read it back through the fixture's helpers, and open snapshot files on separate
 * connections.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "db/backups.hpp"
#include "db/database.hpp"
#include "db/reset_log.hpp"
#include "db/restore_reset.hpp"
#include "db/statement.hpp"
#include "support/open_database_test.hpp"
#include "support/vanishing_file.hpp"

namespace quillmor::db {
namespace {
namespace fs = std::filesystem;
using testing::read_text_file;
using testing::write_text_file;

class RestoreReset : public testing::OpenDatabaseTest {
 protected:
  // Reads the live data through the same Database object that was restored or reset, so it also
  // shows that this object is still usable afterwards. A failed query and a missing row both give
  // nullopt.
  std::optional<std::string> setting(const std::string& key) {
    auto guard = database->lock();
    auto stmt = Statement::prepare(guard->conn(), "SELECT value FROM settings WHERE key = ?1");
    if (!stmt) return std::nullopt;
    stmt->bind(1, key);
    auto row = stmt->step();
    if (!row || !*row) return std::nullopt;
    return stmt->text(0);
  }

  // Returns -1 when the query fails or has no row. COUNT(*) is at least 0, so a missing table
  // cannot pass for an empty one.
  std::int64_t count(const std::string& query) {
    auto guard = database->lock();
    auto stmt = Statement::prepare(guard->conn(), query);
    EXPECT_TRUE(stmt) << query;
    if (!stmt) return -1;
    auto row = stmt->step();
    return row && *row ? stmt->int64(0) : -1;
  }

  // The first rows get a NULL completed_at, which means still waiting, and the rest count as
  // synced: (3, 2) makes e0 to e2 waiting and e3 and e4 done. Numbering restarts at e0 on each
  // call, so a second call would repeat the ids.
  void add_outbox(int pending, int completed) {
    for (int i = 0; i < pending + completed; ++i) {
      sql("INSERT INTO sync_outbox(event_uuid, event_type, payload, created_at, completed_at) VALUES('e" +
          std::to_string(i) + "', 't', '{}', 1, " + (i < pending ? std::string("NULL") : std::string("5")) + ")");
    }
  }

  std::vector<BackupEntry> listed() {
    auto entries = list_backups();
    EXPECT_TRUE(entries);
    return entries ? *entries : std::vector<BackupEntry>{};
  }

  fs::path folder() const { return home.data_dir() / "backups"; }

};

TEST_F(RestoreReset, RestoreAndRestoringItsSafetySnapshotRoundTrip) {
  sql("INSERT INTO settings(key, value) VALUES('theme', 'dark')");
  auto before = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(before);
  // One row is changed and one added after the snapshot, so the restore has to bring back an old
  // value and also remove a row the snapshot does not have.
  sql("UPDATE settings SET value = 'light' WHERE key = 'theme'");
  sql("INSERT INTO chart_analyses(target, shapes, updated_at) VALUES('roast:1', '[1]', 1)");

  auto safety = restore_backup(*database, before->file, "Ben");
  ASSERT_TRUE(safety) << safety.error().report();
  EXPECT_EQ(safety->reason, "pre_restore");
  EXPECT_EQ(safety->actor, "Ben");
  EXPECT_EQ(safety->note, "before restoring didadir-manual-1000.sqlite");
  EXPECT_EQ(setting("theme"), "dark");
  EXPECT_EQ(count("SELECT COUNT(*) FROM chart_analyses"), 0);

  // Restoring the safety snapshot undoes the restore. This second restore takes a safety snapshot
  // too, which is why three files are listed at the end: one manual and two pre_restore.
  auto undo = restore_backup(*database, safety->file, "Ben");
  ASSERT_TRUE(undo) << undo.error().report();
  EXPECT_EQ(setting("theme"), "light");
  EXPECT_EQ(count("SELECT COUNT(*) FROM chart_analyses"), 1);
  EXPECT_EQ(listed().size(), 3u);
}

TEST_F(RestoreReset, RestoredOlderSnapshotIsBroughtToTheCurrentSchema) {
  auto old = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(old);
  {
    // Make the snapshot look like one from an older version: a table it did not have yet.
    auto conn = open_connection(old->path);
    ASSERT_TRUE(conn);
    // The version stored in the snapshot still says 5, so the missing table must be rebuilt
    // without an older number to hint at it. The extra settings row proves that the data did come
    // from this file.
    ASSERT_TRUE(exec(conn->get(), "DROP TABLE chart_analyses; INSERT INTO settings VALUES('old', 'yes');"));
  }
  ASSERT_TRUE(restore_backup(*database, old->file, "Ana"));
  EXPECT_EQ(setting("old"), "yes");
  EXPECT_EQ(count("SELECT COUNT(*) FROM chart_analyses"), 0);  // the table is back
}

TEST_F(RestoreReset, RestoreOfAFileThatIsNoDatabaseIsRefusedBeforeAnythingIsWritten) {
  sql("INSERT INTO settings(key, value) VALUES('theme', 'dark')");
  std::string junk;
  // 200 times 29 characters make 5800 bytes, more than the 100-byte SQLite header and more than
  // one 4096-byte page, so the file is refused for its content and not for being too short.
  for (int i = 0; i < 200; ++i) junk += "this is not a database file. ";
  write_text_file(folder() / "didadir-manual-1.sqlite", junk);

  auto answer = restore_backup(*database, "didadir-manual-1.sqlite", "Ana");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().display(), "that backup is damaged or incomplete: it is not a database file");
  EXPECT_EQ(setting("theme"), "dark");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
  auto entries = listed();
  // The one entry is the junk file itself, adopted by the listing. Its unusable text is the same
  // reason that the refusal carries after its fixed opening words.
  ASSERT_EQ(entries.size(), 1u) << "no safety snapshot for a restore that cannot happen";
  EXPECT_EQ(entries[0].unusable, "it is not a database file");
  EXPECT_EQ(read_text_file(folder() / "didadir-manual-1.sqlite"), junk);
}

// The snapshot is removed after the restore has checked it and before it copies it: the copy must
// not open a new, empty database under its name and put that over the live data.
TEST_F(RestoreReset, SnapshotThatVanishesAfterItsCheckIsRefusedWithTheDataUntouched) {
  sql("INSERT INTO settings(key, value) VALUES('theme', 'dark')");
  auto made = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(made);
  // The live value now differs from the snapshot's, so the check at the end notices both a copied
  // snapshot and an empty database put in its place.
  sql("UPDATE settings SET value = 'light' WHERE key = 'theme'");

  // Declared outside the block because it is read after the block ends; the placeholder error is
  // overwritten by the restore.
  Result<BackupEntry> answer = Error("not run");
  {
    testing::VanishingFile vanishing(made->path);
    answer = restore_backup(*database, made->file, "Ana");
    // Without this check the test could pass without having hit the gap between checking and
    // copying.
    ASSERT_TRUE(vanishing.vanished()) << "the restore opened the snapshot only once";
  }
  EXPECT_FALSE(answer) << "a restore answered done from a file that was gone";
  // The same message as for a file that was missing from the start, as in the next test.
  if (!answer) EXPECT_EQ(answer.error().display(), "that backup file no longer exists");
  EXPECT_EQ(setting("theme"), "light") << "the live data was replaced";
  EXPECT_FALSE(fs::exists(made->path)) << "an empty database was made under the snapshot's name";
}

TEST_F(RestoreReset, RestoreRefusesMissingAndForeignNamesWithoutASnapshot) {
  auto made = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(made);
  // Only the file goes; its manifest entry stays, so the name is still known when the restore is
  // asked for it.
  fs::remove(made->path);
  auto gone = restore_backup(*database, made->file, "Ana");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().display(), "that backup file no longer exists");

  for (const std::string& bad : std::vector<std::string>{"manifest.json", "reset-log.json", "../didadir.sqlite", "",
                                                          (home.data_dir() / "didadir.sqlite").string()}) {
    auto refused = restore_backup(*database, bad, "Ana");
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().display(), "\"" + bad + "\" is not a backup snapshot");
  }
  // The listing has dropped the entry of the removed file, and an empty result also shows that
  // none of the refusals left a safety snapshot.
  EXPECT_TRUE(listed().empty());
}

// Files in the backups folder that this version can never take back: each is listed as unusable
// with its reason, a restore refuses it before any safety snapshot, and the live data stays. None
// of them may hold the listing (a FIFO blocked the whole core), and a link never leads a restore
// to a database outside the folder.
TEST_F(RestoreReset, SnapshotsThisVersionCannotTakeBackAreRefused) {
  sql("INSERT INTO settings(key, value) VALUES('theme', 'dark')");
  auto good = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(good);
  // The good copy lies outside the backups folder, so the listing does not pick it up. It is the
  // source for the altered files and the target of the link.
  const fs::path elsewhere = home.data_dir() / "elsewhere.sqlite";
  fs::copy_file(good->path, elsewhere);
  fs::remove(good->path);
  // The file is already gone, so this only clears its manifest entry and the folder starts without
  // snapshots.
  ASSERT_TRUE(delete_backup(good->file));

  // The connection closes when the lambda returns, so the change is complete in the file before
  // anything lists it.
  auto changed_copy = [&](const std::string& name, const std::string& change) {
    fs::copy_file(elsewhere, folder() / name);
    auto conn = open_connection(folder() / name);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(exec(conn->get(), change.c_str()));
  };
  struct Case {
    std::string file;
    std::string reason;
  };
  // The setup below picks these cases by index, so a new one belongs at the end or the indexes
  // must change with it.
  const Case cases[] = {
      {"didadir-manual-2.sqlite", "it was made by a newer version of Quillmor (schema 10; this version reads up to 5)"},
      {"didadir-manual-3.sqlite", "it lacks tables this version needs (schedules, roasts, sync_outbox)"},
      {"didadir-manual-4.sqlite", "its pages are 65536 bytes and this database's 4096, so it cannot be copied back"},
      {"didadir-manual-5.sqlite", "it is a link, not a file"},
      {"didadir-manual-6.sqlite", "it is not a file"},
  };
  // The version is stored as text, and as text "10" sorts before "5"; the refusal therefore
  // depends on comparing numbers.
  changed_copy(cases[0].file, "UPDATE settings SET value = '10' WHERE key = '_schema_version'");
  {
    auto conn = open_connection(folder() / cases[1].file);
    ASSERT_TRUE(conn);
    // The version is current, so the file gets past that check and is refused for its missing
    // tables.
    ASSERT_TRUE(exec(conn->get(), "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                  "INSERT INTO settings VALUES('_schema_version', '5')"));
  }
  // SQLite applies a new page size to an existing database only when VACUUM rebuilds it, so both
  // statements are needed, in this order.
  changed_copy(cases[2].file, "PRAGMA page_size = 65536; VACUUM;");
  // The target is a good database that would pass the content checks, so only the link itself can
  // be the reason for the refusal.
  fs::create_symlink(elsewhere, folder() / cases[3].file);
  // Opening a FIFO for reading waits until someone opens it for writing, so the kind of file has
  // to be checked before the file is opened.
  ASSERT_EQ(mkfifo((folder() / cases[4].file).c_str(), 0600), 0);

  auto entries = listed();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const BackupEntry& e) { return e.file == c.file; });
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(entry->unusable, c.reason);
    // The last argument is the override for unsynced changes. It must not make an unusable file
    // acceptable.
    auto refused = restore_backup(*database, c.file, "Ana", true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "that backup is damaged or incomplete: " + c.reason);
  }
  EXPECT_EQ(setting("theme"), "dark");
  EXPECT_EQ(setting("_schema_version"), "5");
  for (const auto& e : listed()) EXPECT_NE(e.reason, "pre_restore") << "a safety snapshot for a refused restore";
}

// A restore replaces changes the cloud has not taken yet like everything else: it says how many
// first, and goes ahead only when told to; they are then in the safety snapshot.
TEST_F(RestoreReset, RestoreOverUnsyncedChangesSaysHowManyFirst) {
  auto before = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(before);
  // Added after the snapshot, so a restore would erase all five rows. Only the three without
  // completed_at are counted in the message.
  add_outbox(3, 2);
  auto refused = restore_backup(*database, before->file, "Ana");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(),
            "3 change(s) haven't synced to the cloud yet; after the restore they are kept only in the safety backup. "
            "Sync first, or confirm the override.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 5);
  EXPECT_EQ(listed().size(), 1u) << "no safety snapshot for a restore that did not happen";

  auto forced = restore_backup(*database, before->file, "Ana", true);
  ASSERT_TRUE(forced) << forced.error().report();
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
  // The safety snapshot is opened directly to show that the three waiting changes can still be
  // found after the live outbox was emptied.
  auto conn = open_connection(forced->path);
  ASSERT_TRUE(conn);
  auto stmt = Statement::prepare(conn->get(), "SELECT COUNT(*) FROM sync_outbox WHERE completed_at IS NULL");
  ASSERT_TRUE(stmt && stmt->step());
  EXPECT_EQ(stmt->int64(0), 3);
}

TEST_F(RestoreReset, ResetIsRefusedWhileChangesWaitUnlessForced) {
  add_outbox(3, 2);
  auto refused = reset_database(*database, "Ana", false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "3 change(s) haven't synced to the cloud yet. Sync first, or confirm the override.");
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 5);

  sql("INSERT INTO settings(key, value) VALUES('theme', 'dark')");
  // Moves the counter off its starting value, so that finding -1000 afterwards shows that the
  // reset put it back.
  sql("UPDATE settings SET value = '-1017' WHERE key = '_local_num_seq'");
  auto forced = reset_database(*database, "Ana", true);
  ASSERT_TRUE(forced) << forced.error().report();
  // 19 is the number of tables in an untouched schema here. The tests below get 18 with one table
  // dropped beforehand and 20 with one added.
  EXPECT_EQ(forced->tables_cleared, 19);
  EXPECT_EQ(forced->backup.reason, "pre_reset");
  EXPECT_EQ(forced->backup.note, "automatic pre-reset snapshot");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
  // In LIKE a bare underscore matches any one character, so unescaped the pattern would cover
  // every non-empty key and the count would be 0 whatever the reset did. Keys that start with an
  // underscore are internal and are checked separately.
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE key NOT LIKE '\\_%' ESCAPE '\\'"), 0);
  EXPECT_EQ(setting("_local_num_seq"), "-1000");
  EXPECT_EQ(setting("_schema_version"), "5");

  // The safety snapshot holds what the reset erased.
  auto conn = open_connection(forced->backup.path);
  ASSERT_TRUE(conn);
  auto stmt = Statement::prepare(conn->get(), "SELECT COUNT(*) FROM sync_outbox");
  ASSERT_TRUE(stmt);
  ASSERT_TRUE(stmt->step());
  EXPECT_EQ(stmt->int64(0), 5);
}

TEST_F(RestoreReset, OutboxCountFailuresGuardTheReset) {
  sql("DROP TABLE sync_outbox");
  {
    // The block lets go of the lock before reset_database is given the same database.
    auto guard = database->lock();
    auto n = count_pending_outbox(guard->conn());
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 0);
  }
  // A missing outbox means nothing waits: the reset goes ahead and rebuilds it.
  auto missing = reset_database(*database, "Ana", false);
  ASSERT_TRUE(missing) << missing.error().report();
  // One less than the usual 19, since the outbox was not there to be cleared.
  EXPECT_EQ(missing->tables_cleared, 18);

  // An outbox that cannot be counted for any other reason stops the reset, forced or not.
  sql("DROP TABLE sync_outbox; CREATE TABLE sync_outbox(event_uuid TEXT)");
  // With the count unknown, force has no number to override, so both values must end in the same
  // error.
  for (bool force : {false, true}) {
    auto refused = reset_database(*database, "Ana", force);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "counting pending outbox events");
  }
  // The one file is the pre_reset snapshot of the successful reset; the two refused calls added
  // none.
  EXPECT_EQ(listed().size(), 1u);
}

TEST_F(RestoreReset, UnknownTablesAreDroppedAndNotRecreated) {
  // The table is named odd "name", with a space and double quotes. Inside a quoted identifier each
  // double quote is doubled, and the reset has to quote the name the same way to drop it.
  sql("CREATE TABLE \"odd \"\"name\"\"\"(x)");
  auto outcome = reset_database(*database, "Ana", false);
  ASSERT_TRUE(outcome) << outcome.error().report();
  // The usual 19 tables and the unknown one, which counts as cleared although it is not created
  // again.
  EXPECT_EQ(outcome->tables_cleared, 20);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'odd \"name\"'"), 0);
}

TEST_F(RestoreReset, ResetLogRecordsEveryResetOldestFirst) {
  auto first = reset_database(*database, "Ana", false);
  auto second = reset_database(*database, "Ben", false);
  ASSERT_TRUE(first && second);
  auto log = read_reset_log();
  ASSERT_TRUE(log);
  ASSERT_EQ(log->size(), 2u);
  EXPECT_EQ((*log)[0].actor, "Ana");
  EXPECT_EQ((*log)[0].backup_file, first->backup.file);
  EXPECT_EQ((*log)[0].tables_cleared, 19);
  EXPECT_EQ((*log)[1].actor, "Ben");
  EXPECT_LE((*log)[0].at_ms, (*log)[1].at_ms);
  auto files = listed();
  // The log is useful for undoing a reset only if each event names a snapshot that is listed and
  // was made for a reset.
  for (const auto& event : *log) {
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const BackupEntry& e) {
      return e.file == event.backup_file && e.reason == "pre_reset";
    }));
  }
  // The layout follows the manifest: two-space indent and no newline at the end.
  const std::string text = read_text_file(folder() / "reset-log.json");
  EXPECT_TRUE(text.starts_with("[\n  {\n    \"at_ms\": ")) << text;
  EXPECT_FALSE(text.ends_with("\n"));
}

TEST_F(RestoreReset, UnreadableResetLogIsKeptAsideAndStartsAfresh) {
  write_text_file(folder() / "reset-log.json", "{ not json");
  // A log that cannot be parsed reads as empty instead of failing, so it cannot stand in the way
  // of a reset.
  auto read = read_reset_log();
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->empty());
  EXPECT_TRUE(fs::exists(folder() / "reset-log.json"));  // reading alone moves nothing

  // Writing the new event is what moves the damaged file aside; the new log then holds this reset
  // alone.
  ASSERT_TRUE(reset_database(*database, "Ana", false));
  auto log = read_reset_log();
  ASSERT_TRUE(log);
  EXPECT_EQ(log->size(), 1u);
  bool kept = false;
  for (const auto& item : fs::directory_iterator(folder())) {
    if (item.path().filename().string().starts_with("reset-log.json.unreadable-")) {
      // The old text must survive unchanged under the new name, of which only the beginning is
      // checked.
      kept = read_text_file(item.path()) == "{ not json";
    }
  }
  EXPECT_TRUE(kept);
}

TEST(ResetLogText, ReadingRules) {
  // An event is an object or an array of five values in field order, and all five are required.
  // Unknown keys are ignored, while a repeated known key is an error. Types are not converted: the
  // time as the string "1" fails, and so does a null actor. A single event without the surrounding
  // array is refused.
  const std::pair<std::string, bool> cases[] = {
      {"[]", true},
      {R"([{"at_ms":1,"actor":"a","os_user":"u","backup_file":"f","tables_cleared":16,"x":0}])", true},
      {R"([[1,"a","u","f",16]])", true},
      {R"([[1,"a","u","f"]])", false},
      {R"([{"at_ms":1,"actor":"a","os_user":"u","backup_file":"f"}])", false},
      {R"([{"at_ms":1,"actor":"a","os_user":"u","backup_file":"f","tables_cleared":16,"actor":"b"}])", false},
      {R"([{"at_ms":"1","actor":"a","os_user":"u","backup_file":"f","tables_cleared":16}])", false},
      {R"([{"at_ms":1,"actor":null,"os_user":"u","backup_file":"f","tables_cleared":16}])", false},
      {R"({"at_ms":1})", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(parse_reset_log(text).has_value(), valid) << text;
}

}  // namespace
}  // namespace quillmor::db
