/*
 * Checks how snapshots of a live SQLite database are made, listed, pruned and deleted, and how the
 * JSON manifest beside them is kept in step with the files. The fixture opens a database in its
 * own home; tests then create snapshots, mostly with explicit timestamps so that names and order
 * are predictable, and often change the folder or the manifest directly. list_backups reconciles
 * the two and writes the result back, while read_manifest shows the stored state alone, so which
 * one a test calls, and when, matters. The manifest parser is also tested on plain text without a
 * database.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "db/backups.hpp"
#include "db/database.hpp"
#include "db/statement.hpp"
#include "support/command_output.hpp"
#include "support/isolated_home.hpp"

namespace quillmor::db {
namespace {
namespace fs = std::filesystem;
using testing::read_text_file;
using testing::write_text_file;

// The members at the end are destroyed in reverse order: database is released first, while home
// still exists.
class Backups : public ::testing::Test {
 protected:
  void SetUp() override { open(); }

  // Kept apart from SetUp so that a test can change the environment and open again at the new
  // data_dir. A failed ASSERT here only leaves this function; from SetUp that still skips the test
  // body, but a test calling open() itself runs on.
  void open() {
    auto opened = open_database(home.data_dir());
    ASSERT_TRUE(opened) << opened.error().report();
    database = *opened;
  }

  // OR REPLACE lets a test write the same key twice. The statement is declared after the guard, so
  // it is destroyed first, while the connection is still locked.
  void put_setting(const std::string& key, const std::string& value) {
    auto guard = database->lock();
    ASSERT_TRUE(guard);
    auto stmt = Statement::prepare(guard->conn(), "INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)");
    ASSERT_TRUE(stmt);
    ASSERT_TRUE(stmt->bind(1, key).bind(2, value).run());
  }

  fs::path folder() const { return home.data_dir() / "backups"; }

  // Takes a snapshot for a fixed actor without a note. The reason and time form the file name:
  // "daily" at 2000 gives didadir-daily-2000.sqlite. ASSERT cannot be used in a function that
  // returns a value, so a failure is recorded with EXPECT and an empty entry comes back.
  BackupEntry snapshot(const std::string& reason, std::int64_t at) {
    auto entry = create_backup_snapshot(*database, reason, "Ana", std::nullopt, at);
    EXPECT_TRUE(entry) << entry.error().report();
    return entry ? *entry : BackupEntry{};
  }

  // Not a pure read: listing also rewrites the manifest to match the folder. Tests that need to
  // see what another call stored use read_manifest instead.
  std::vector<BackupEntry> listed() {
    auto entries = list_backups();
    EXPECT_TRUE(entries) << entries.error().report();
    return entries ? *entries : std::vector<BackupEntry>{};
  }

  testing::IsolatedHome home;
  std::shared_ptr<Database> database;
};

// Reads through a connection of its own, so it shows what the file holds and not what the live
// database holds. A failed open, a failed query and a missing row all give nullopt, which makes a
// comparison with an expected string fail.
std::optional<std::string> setting_in_file(const fs::path& file, const std::string& key) {
  auto conn = open_connection(file);
  if (!conn) return std::nullopt;
  auto stmt = Statement::prepare(conn->get(), "SELECT value FROM settings WHERE key = ?1");
  if (!stmt) return std::nullopt;
  stmt->bind(1, key);
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  return stmt->text(0);
}

// What another program reading the database prints: the sqlite3 shell, run as a separate process
// because locks on a file are per process.
std::string read_by_another_program(const fs::path& file, const std::string& sql) {
  // The shell sees the path in single quotes and the query in double quotes, so the path must hold
  // no single quote and the query no double quote, dollar sign or backtick. Sending stderr to the
  // same place makes an error from sqlite3 show up in the failed comparison.
  std::string out = testing::run_command_line("sqlite3 '" + file.string() + "' \"" + sql + "\" 2>&1").out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(Backups, SnapshotCopiesTheDatabaseAndIsRecorded) {
  put_setting("theme", "dark");
  // os_user is taken from the environment, so USER must be set before the snapshot; actor is
  // simply what the caller passes.
  home.set_env("USER", "roaster");
  auto entry = create_backup_snapshot(*database, "manual", "Ana", std::string("before trip"), 1700000000123);
  ASSERT_TRUE(entry) << entry.error().report();
  EXPECT_EQ(entry->file, "didadir-manual-1700000000123.sqlite");
  EXPECT_EQ(entry->path, (folder() / entry->file).string());
  EXPECT_EQ(entry->actor, "Ana");
  EXPECT_EQ(entry->os_user, "roaster");
  EXPECT_EQ(entry->created_at_ms, 1700000000123);
  EXPECT_EQ(entry->size_bytes, fs::file_size(folder() / entry->file));
  EXPECT_EQ(entry->schema_version, "5");
  EXPECT_EQ(entry->note, "before trip");
  EXPECT_EQ(setting_in_file(folder() / entry->file, "theme"), "dark");

  const std::string manifest = read_text_file(folder() / "manifest.json");
  // Comparing the whole text pins the field order, the two-space indent and the absence of a final
  // newline. The path is inserted as it is, which works as long as it holds nothing JSON has to
  // escape.
  EXPECT_EQ(manifest,
            "[\n  {\n    \"file\": \"didadir-manual-1700000000123.sqlite\",\n    \"path\": \"" + entry->path +
                "\",\n    \"reason\": \"manual\",\n    \"actor\": \"Ana\",\n    \"os_user\": \"roaster\",\n"
                "    \"created_at_ms\": 1700000000123,\n    \"size_bytes\": " +
                std::to_string(entry->size_bytes) +
                ",\n    \"schema_version\": \"5\",\n    \"note\": \"before trip\"\n  }\n]");
}

// The match is exact and case-sensitive, so "Daily" becomes "manual". The reason ends up in the
// file name, which is why "../../x" must not come through. create_backup_snapshot does not apply
// this mapping itself: the prune test hands it "pre_reset" and finds that reason kept.
TEST_F(Backups, ReasonsOutsideTheScheduleBecomeManual) {
  const std::pair<const char*, const char*> cases[] = {
      {"daily", "daily"}, {"weekly", "weekly"}, {"manual", "manual"}, {"hourly", "manual"},
      {"Daily", "manual"}, {"pre_reset", "manual"}, {"../../x", "manual"}, {"", "manual"},
  };
  for (const auto& [given, kept] : cases) EXPECT_EQ(user_backup_reason(given), kept) << given;
}

// Equal reason and time give an equal file name, and VACUUM INTO refuses a target that already has
// content. The first snapshot must stay readable and the manifest must not gain a second entry for
// the same file.
TEST_F(Backups, SecondSnapshotInTheSameMillisecondFailsAndKeepsOneEntry) {
  snapshot("daily", 1000);
  auto second = create_backup_snapshot(*database, "daily", "Ana", std::nullopt, 1000);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().display(), "VACUUM INTO snapshot");
  auto manifest = read_manifest();
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->size(), 1u);
  EXPECT_EQ(setting_in_file(folder() / "didadir-daily-1000.sqlite", "_schema_version"), "5");
}

TEST_F(Backups, DataFolderWithQuotesStillSnapshots) {
  // A single quote would end an SQL string literal early, and the rest of this name would then be
  // read as SQL. The double quotes do the same to a quoted identifier or a JSON string.
  home.set_env("XDG_DATA_HOME", (home.root() / "o'brien \"x\"; DROP").string());
  // SetUp has already opened a database at the former location; it is let go before the one under
  // the new folder is opened.
  database.reset();
  open();
  put_setting("who", "o'brien");
  auto entry = create_backup_snapshot(*database, "manual", "Ana", std::nullopt);
  ASSERT_TRUE(entry) << entry.error().report();
  EXPECT_NE(entry->path.find("o'brien \"x\""), std::string::npos);
  EXPECT_EQ(setting_in_file(entry->path, "who"), "o'brien");
}

// Sorting by falling time must leave equal times in creation order. Sorting upwards and reversing
// would not do: it gives weekly 3000, manual 2000, daily 2000, with the last two swapped.
TEST_F(Backups, NewestFirstWithEqualTimesInCreationOrder) {
  snapshot("daily", 2000);
  snapshot("weekly", 3000);
  snapshot("manual", 2000);
  auto entries = listed();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].file, "didadir-weekly-3000.sqlite");
  EXPECT_EQ(entries[1].file, "didadir-daily-2000.sqlite");
  EXPECT_EQ(entries[2].file, "didadir-manual-2000.sqlite");
}

TEST_F(Backups, ListingDropsVanishedFilesAndAdoptsUnknownOnes) {
  snapshot("daily", 5000);
  snapshot("daily", 6000);
  // One recorded file goes and an unrecorded one appears, both without the manifest being told.
  fs::remove(folder() / "didadir-daily-5000.sqlite");
  fs::copy_file(folder() / "didadir-daily-6000.sqlite", folder() / "didadir-old.sqlite");
  // utime takes whole seconds, while entries count milliseconds: 1600000000 becomes 1600000000000,
  // far above the 6000 of the recorded snapshot.
  struct utimbuf times{1600000000, 1600000000};
  ASSERT_EQ(::utime((folder() / "didadir-old.sqlite").c_str(), &times), 0);
  // The name pattern is case-sensitive and covers the whole name, so a capital letter or an extra
  // ending is enough to keep a file out of the listing.
  for (const char* ignored : {"Didadir-old.sqlite", "didadir-old.sqlite.bak", "notes.txt"}) {
    write_text_file(folder() / ignored, "x");
  }

  auto entries = listed();
  ASSERT_EQ(entries.size(), 2u);
  // Dated by its modification time, the adopted file is the newer one.
  EXPECT_EQ(entries[0].file, "didadir-old.sqlite");
  EXPECT_EQ(entries[0].path, (folder() / "didadir-old.sqlite").string());
  // "old" is no known kind, so the reason falls back to "manual", which also keeps the file out of
  // automatic pruning.
  EXPECT_EQ(entries[0].reason, "manual");
  EXPECT_EQ(entries[0].actor, "unknown");
  EXPECT_EQ(entries[0].os_user, "unknown");
  EXPECT_EQ(entries[0].created_at_ms, 1600000000000);
  EXPECT_EQ(entries[0].size_bytes, fs::file_size(folder() / "didadir-old.sqlite"));
  // The copied database does hold schema version 5, but adoption leaves the field unset.
  EXPECT_EQ(entries[0].schema_version, std::nullopt);
  EXPECT_EQ(entries[0].note, std::nullopt);
  EXPECT_EQ(entries[1].file, "didadir-daily-6000.sqlite");
  EXPECT_EQ(entries[1].actor, "Ana");
  // The rewritten manifest holds exactly the listing.
  auto manifest = read_manifest();
  ASSERT_TRUE(manifest);
  EXPECT_EQ(*manifest, entries);
}

TEST_F(Backups, UnparsableManifestIsKeptAsideAndFilesAreAdoptedAgain) {
  snapshot("daily", 7000);
  snapshot("weekly", 8000);
  // One entry without size_bytes spoils the whole manifest.
  const std::string broken =
      R"([{"file":"didadir-daily-7000.sqlite","path":"p","reason":"daily","actor":"a","os_user":"u","created_at_ms":7000}])";
  write_text_file(folder() / "manifest.json", broken);

  // Making a snapshot is what meets the broken manifest here. It sets the old text aside and
  // starts a new manifest with its own entry alone; the two earlier files come back only with the
  // listing further down.
  auto made = snapshot("manual", 9000);
  auto manifest = read_manifest();
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->size(), 1u);
  EXPECT_EQ((*manifest)[0], made);

  int kept_aside = 0;
  for (const auto& item : fs::directory_iterator(folder())) {
    if (item.path().filename().string().starts_with("manifest.json.unreadable-")) {
      ++kept_aside;
      // The text set aside must be unchanged, since it is the only record of the actors and notes
      // that adoption cannot recover.
      EXPECT_EQ(read_text_file(item.path()), broken);
    }
  }
  EXPECT_EQ(kept_aside, 1);

  auto entries = listed();
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& e : entries) {
    if (e.file == "didadir-manual-9000.sqlite") {
      EXPECT_EQ(e, made);
    } else {
      // What the name says is kept: the kind (so a daily one is still pruned as one) and the time.
      EXPECT_TRUE(e.file == "didadir-daily-7000.sqlite" || e.file == "didadir-weekly-8000.sqlite") << e.file;
      EXPECT_EQ(e.reason, e.file == "didadir-daily-7000.sqlite" ? "daily" : "weekly");
      EXPECT_EQ(e.created_at_ms, e.file == "didadir-daily-7000.sqlite" ? 7000 : 8000);
      EXPECT_EQ(e.actor, "unknown");
    }
  }
}

// The byte 0xff cannot occur in UTF-8, so this is a read error and not malformed JSON. The
// snapshot in the test above sets a malformed manifest aside and goes on; here the listing fails
// and the file stays as it was.
TEST_F(Backups, ManifestThatIsNotTextFailsToRead) {
  write_text_file(folder() / "manifest.json", "[\xff]");
  auto entries = list_backups();
  ASSERT_FALSE(entries);
  EXPECT_TRUE(entries.error().display().starts_with("read manifest: ")) << entries.error().display();
  EXPECT_EQ(read_text_file(folder() / "manifest.json"), "[\xff]");
}

// Afterwards the file must read exactly "[]", without the line breaks a filled manifest has inside
// its brackets.
TEST_F(Backups, EmptyManifestListsEmptyAndIsRewritten) {
  write_text_file(folder() / "manifest.json", "[]");
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(read_text_file(folder() / "manifest.json"), "[]");
}

TEST(BackupManifest, ReadingRules) {
  // Left without its closing brace so that cases can append more fields. The numbers are edge
  // values: a negative time is allowed, and the size is the largest unsigned 64-bit number.
  const std::string good =
      R"({"file":"f","path":"p","reason":"daily","actor":"a","os_user":"u","created_at_ms":-5,"size_bytes":18446744073709551615)";
  struct Case {
    std::string text;
    bool valid;
  };
  // An entry is an object or an array of exactly nine values in field order. In an object,
  // schema_version and note may be absent or null and unknown keys are ignored, but a repeated
  // known key is an error. In an array the two optional values must be there as null, so eight or
  // ten values fail. Numbers must be written as integers in range: 1.0 fails, and so does
  // 9223372036854775808, one above the signed 64-bit maximum.
  const Case cases[] = {
      {"[]", true},
      {"[" + good + "}]", true},
      {"[" + good + R"(,"schema_version":null,"note":"n","extra":[1]})" + "]", true},
      {R"([["f","p","daily","a","u",1,2,null,null]])", true},
      {R"([["f","p","daily","a","u",1,2,null]])", false},
      {R"([["f","p","daily","a","u",1,2,null,null,3]])", false},
      {"[" + good + R"(,"note":5})" + "]", false},
      {"[" + good + R"(,"file":"again"})" + "]", false},
      {R"([{"file":"f","path":"p","reason":"daily","actor":"a","os_user":"u","created_at_ms":1.0,"size_bytes":1}])", false},
      {R"([{"file":"f","path":"p","reason":"daily","actor":"a","os_user":"u","created_at_ms":1,"size_bytes":-1}])", false},
      {R"([{"file":"f","path":"p","reason":"daily","actor":"a","os_user":"u","created_at_ms":9223372036854775808,"size_bytes":1}])", false},
      {R"([{"file":"f","path":"p","reason":"daily","actor":"a","os_user":"u","size_bytes":1}])", false},
      {R"([{"file":1,"path":"p","reason":"daily","actor":"a","os_user":"u","created_at_ms":1,"size_bytes":1}])", false},
      {"{}", false},
      {"[1]", false},
      {"", false},
      {"[", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_manifest(c.text).has_value(), c.valid) << c.text;
  auto parsed = parse_manifest("[" + good + "}]");
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)[0].created_at_ms, -5);
  // Going through a double would round this to 18446744073709551616, so the exact value shows that
  // the number was read as an integer.
  EXPECT_EQ((*parsed)[0].size_bytes, 18446744073709551615ull);
  EXPECT_EQ((*parsed)[0].schema_version, std::nullopt);
}

TEST_F(Backups, PruneKeepsTheNewestAutomaticSnapshots) {
  // The times run from 100000 to 100019. Keeping 14 removes the six oldest, 100000 to 100005, so
  // 100006 is the first that must survive.
  for (int i = 0; i < 20; ++i) snapshot("daily", 100000 + i);
  for (int i = 0; i < 3; ++i) snapshot("manual", 100000 + i);  // the oldest of all stay anyway
  snapshot("pre_reset", 99);

  auto removed = prune_backups(14);
  ASSERT_TRUE(removed) << removed.error().report();
  EXPECT_EQ(*removed, 6u);
  auto entries = listed();
  // 14 daily, 3 manual and 1 pre_reset remain: the last two kinds neither use up the 14 places nor
  // get removed.
  EXPECT_EQ(entries.size(), 18u);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(fs::exists(folder() / ("didadir-daily-" + std::to_string(100000 + i) + ".sqlite")));
  EXPECT_TRUE(fs::exists(folder() / "didadir-daily-100006.sqlite"));

  snapshot("weekly", 200000);
  removed = prune_backups(0);
  ASSERT_TRUE(removed);
  // Keeping none takes the 14 daily snapshots and the new weekly one.
  EXPECT_EQ(*removed, 15u);
  entries = listed();
  ASSERT_EQ(entries.size(), 4u);
  for (const auto& e : entries) EXPECT_TRUE(e.reason == "manual" || e.reason == "pre_reset") << e.file;
}

TEST_F(Backups, PruneCountsAndForgetsOnlyRemovedFiles) {
  snapshot("daily", 1000);
  // A "snapshot" that cannot be removed: a folder with content under a snapshot's name.
  fs::create_directories(folder() / "didadir-daily-500.sqlite");
  // Removing a single path fails on a folder that is not empty, which gives a removal error
  // without touching permissions.
  write_text_file(folder() / "didadir-daily-500.sqlite" / "inside", "x");
  auto entries = read_manifest();
  ASSERT_TRUE(entries);
  // A copy of a real entry, so its reason is "daily" and pruning will try to remove it.
  BackupEntry stuck = (*entries)[0];
  stuck.file = "didadir-daily-500.sqlite";
  stuck.created_at_ms = 500;
  entries->push_back(stuck);
  ASSERT_TRUE(write_manifest(*entries));

  auto removed = prune_backups(0);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, 1u);
  // Read without listing, to see what pruning itself stored. The entry whose removal failed must
  // still be there and must not be counted.
  auto manifest = read_manifest();
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->size(), 1u);
  EXPECT_EQ((*manifest)[0].file, "didadir-daily-500.sqlite");
}

TEST_F(Backups, DeleteAcceptsOnlySnapshotNames) {
  auto kept = snapshot("manual", 1000);
  // A valid snapshot name in the wrong place: "../didadir-manual-1.sqlite" has to be refused for
  // its folder part, as its last part would pass.
  write_text_file(home.data_dir() / "didadir-manual-1.sqlite", "outside");
  for (const std::string& bad : std::vector<std::string>{"manifest.json", "reset-log.json", "../didadir.sqlite", "", ".", "..",
                                "../didadir-manual-1.sqlite", (home.data_dir() / "didadir.sqlite").string(),
                                "didadir-manual-1000.sqlite.bak"}) {
    auto s = delete_backup(bad);
    ASSERT_FALSE(s) << bad;
    // The refused name is quoted unchanged, so the empty one gives "" followed by the same words.
    EXPECT_EQ(s.error().display(), "\"" + bad + "\" is not a backup snapshot");
  }
  EXPECT_TRUE(fs::exists(folder() / "manifest.json"));
  EXPECT_TRUE(fs::exists(home.data_dir() / "didadir.sqlite"));
  EXPECT_TRUE(fs::exists(home.data_dir() / "didadir-manual-1.sqlite"));
  EXPECT_EQ(listed().size(), 1u);

  // A name that is not in the folder is no error and leaves the manifest without it.
  auto entries = read_manifest();
  ASSERT_TRUE(entries);
  BackupEntry ghost = kept;
  ghost.file = "didadir-daily-1.sqlite";
  entries->push_back(ghost);
  ASSERT_TRUE(write_manifest(*entries));
  ASSERT_TRUE(delete_backup("didadir-daily-1.sqlite"));
  // A listing would drop the ghost entry by itself and hide whether delete_backup had done so.
  auto after = read_manifest();
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, std::vector<BackupEntry>{kept});

  ASSERT_TRUE(delete_backup(kept.file));
  EXPECT_FALSE(fs::exists(folder() / kept.file));
  EXPECT_TRUE(listed().empty());
}

TEST_F(Backups, ManifestEntriesNamingOtherFilesAreDropped) {
  auto kept = snapshot("daily", 1000);
  auto entries = read_manifest();
  ASSERT_TRUE(entries);
  BackupEntry escape = kept;
  // The copied reason is "daily", so if the name were followed, pruning with nothing to keep would
  // delete the live database. Only the real snapshot may be counted.
  escape.file = "../didadir.sqlite";
  escape.created_at_ms = 1;
  entries->push_back(escape);
  ASSERT_TRUE(write_manifest(*entries));
  auto removed = prune_backups(0);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, 1u);
  EXPECT_TRUE(fs::exists(home.data_dir() / "didadir.sqlite"));
}

// Listing or restoring reads the live database's page size. Reading it must leave the core's hold
// on the file intact: had the core dropped it, another program opening the database (a backup
// tool, the sqlite3 shell) would take itself for the last user, delete the write-ahead log the
// core still writes into, and every change after it would be lost.
TEST_F(Backups, ReadingTheLiveDatabaseKeepsItsWriteAheadLogForOtherPrograms) {
  put_setting("before", "1");
  snapshot("manual", 1000);
  listed();
  // On POSIX systems, closing any descriptor of a file drops all locks the process holds on it
  // through fcntl, so even a short read of the live file can lose the hold.
  ASSERT_TRUE(live_page_size(folder()));
  const auto file = home.data_dir() / "didadir.sqlite";
  // When the sqlite3 process exits it closes its connection, and that is the moment a wrongly
  // unlocked log would be deleted. The value written next must then reach a second, fresh process.
  EXPECT_EQ(read_by_another_program(file, "SELECT value FROM settings WHERE key = 'before'"), "1");
  EXPECT_TRUE(fs::exists(file.string() + "-wal"));
  put_setting("after", "2");
  EXPECT_EQ(read_by_another_program(file, "SELECT value FROM settings WHERE key = 'after'"), "2");
}

}  // namespace
}  // namespace quillmor::db
