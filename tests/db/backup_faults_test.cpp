// Backups, restores and resets on real files under faults: a full disk, a snapshot killed half-way,
// leftovers of older versions, folders where the core's own files should be.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "db/backups.hpp"
#include "db/database.hpp"
#include "db/reset_log.hpp"
#include "db/restore_reset.hpp"
#include "db/snapshot_file.hpp"
#include "db/statement.hpp"
#include "support/open_database_test.hpp"
#include "support/small_filesystem.hpp"
#include "support/without_hard_links.hpp"

namespace quillmor::db {
namespace {
namespace fs = std::filesystem;
using testing::read_text_file;
using testing::SmallFilesystem;
using testing::run_without_hard_links;
using testing::write_text_file;

class BackupFaults : public testing::OpenDatabaseTest {
 protected:
  // `rows` chart analyses of about 2 KB each: a database of rows × 2 KB.
  void add_rows(int rows) {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO chart_analyses(target, shapes, updated_at) SELECT 'roast:' || i, hex(randomblob(1000)), i FROM n");
  }

  std::int64_t rows() {
    auto guard = database->lock();
    auto stmt = Statement::prepare(guard->conn(), "SELECT COUNT(*) FROM chart_analyses");
    if (!stmt) return -1;
    auto row = stmt->step();
    return row && *row ? stmt->int64(0) : -1;
  }

  std::vector<BackupEntry> listed() {
    auto entries = list_backups();
    EXPECT_TRUE(entries) << entries.error().report();
    return entries ? *entries : std::vector<BackupEntry>{};
  }

  // Every listed snapshot that is offered for restoring brings back at least `expected` rows; every
  // other one is refused and leaves the live rows as they are.
  void every_listed_snapshot_restores_whole(std::int64_t expected) {
    for (const auto& entry : listed()) {
      const std::int64_t live = rows();
      auto restored = restore_backup(*database, entry.file, "Ana");
      if (entry.unusable) {
        ASSERT_FALSE(restored) << entry.file;
        EXPECT_TRUE(restored.error().display().starts_with(kSnapshotUnusable)) << restored.error().display();
        EXPECT_EQ(rows(), live) << entry.file;
      } else {
        ASSERT_TRUE(restored) << entry.file << ": " << restored.error().report();
        EXPECT_GE(rows(), expected) << entry.file << " restored to fewer rows than it was made from";
      }
    }
  }

  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder())) names.push_back(item.path().filename().string());
    return names;
  }

  fs::path folder() const { return home.data_dir() / "backups"; }

};

#define REQUIRE_MOUNTED(fs_)                                                 \
  if (!(fs_).mounted()) GTEST_SKIP() << "mounting a small filesystem needs root"

TEST_F(BackupFaults, SnapshotThatRunsOutOfSpaceLeavesNothingToRestore) {
  add_rows(1500);  // about 3 MB, on a 1 MiB backups folder
  SmallFilesystem small(folder(), 1 << 20);
  REQUIRE_MOUNTED(small);

  auto made = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().display(), "VACUUM INTO snapshot");
  EXPECT_TRUE(folder_names().empty()) << folder_names().front();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(rows(), 1500);
}

// Where the backups folder cannot hard-link (a FAT drive, some network homes), a finished snapshot
// is renamed to its name instead: it is made, listed whole, restored, and nothing is left behind.
TEST_F(BackupFaults, SnapshotsWhereFilesCannotBeHardLinked) {
  add_rows(100);
  fs::create_directories(folder());
  const bool restricted = run_without_hard_links([&] {
    write_text_file(folder() / "linked", "x");
    ASSERT_NE(::link((folder() / "linked").c_str(), (folder() / "linked-again").c_str()), 0) << "links still work";
    ASSERT_EQ(errno, EPERM);
    fs::remove(folder() / "linked");

    auto made = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
    ASSERT_TRUE(made) << made.error().report();
    EXPECT_TRUE(check_snapshot(made->path, std::nullopt));
    auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().file, made->file);
    EXPECT_FALSE(entries.front().unusable) << *entries.front().unusable;

    sql("DELETE FROM chart_analyses WHERE updated_at > 40");
    auto restored = restore_backup(*database, made->file, "Ana");
    ASSERT_TRUE(restored) << restored.error().report();
    EXPECT_EQ(rows(), 100);
    // The restore's own safety snapshot was named the same way and holds what it replaced.
    auto safety = open_read_only_connection(restored->path);
    ASSERT_TRUE(safety) << safety.error().report();
    auto count = Statement::prepare(safety->get(), "SELECT COUNT(*) FROM chart_analyses");
    ASSERT_TRUE(count);
    auto row = count->step();
    ASSERT_TRUE(row && *row);
    EXPECT_EQ(count->int64(0), 40);
    EXPECT_EQ(listed().size(), 2u);
    for (const auto& name : folder_names()) {
      EXPECT_FALSE(name.ends_with("-journal") || name.ends_with(".partial")) << name << " was left behind";
    }
  });
  if (!restricted) GTEST_SKIP() << "this kernel does not let a thread be kept from linking";
}

TEST_F(BackupFaults, SnapshotKilledHalfWayIsNeverOfferedAndLeavesNoTrace) {
  add_rows(20000);  // about 40 MB: the copy takes long enough to be killed in the middle
  const std::int64_t made_from = rows();
  fs::create_directories(folder());

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto own = open_database(home.data_dir());
    if (own) (void)create_backup_snapshot(**own, "manual", "Ana", std::nullopt, 2000);
    _exit(0);
  }
  // SQLite keeps a journal beside the copy while it writes it: that is the moment to kill.
  bool writing = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    for (const auto& item : fs::directory_iterator(folder())) {
      writing = writing || item.path().filename().string().ends_with("-journal");
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(writing) << "the snapshot was never seen being written";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the snapshot finished before it could be killed";

  every_listed_snapshot_restores_whole(made_from);
  for (const auto& name : folder_names()) {
    EXPECT_FALSE(name.ends_with("-journal") || name.ends_with(".partial")) << name << " was left behind";
  }
  // And the next snapshot is whole.
  auto next = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 3000);
  ASSERT_TRUE(next) << next.error().report();
  EXPECT_TRUE(check_snapshot(next->path, std::nullopt));
}

TEST_F(BackupFaults, LeftoversOfOlderVersionsAreListedAsUnusableAndNeverRestored) {
  add_rows(200);
  auto whole = create_backup_snapshot(*database, "daily", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(whole);
  const std::string whole_bytes = read_text_file(whole->path);

  struct Leftover {
    std::string file;
    std::string bytes;
    bool journal;
  };
  const std::vector<Leftover> leftovers = {
      {"didadir-manual-1.sqlite", "", false},                                  // VACUUM INTO failed on a full disk
      {"didadir-manual-2.sqlite", whole_bytes.substr(0, 8192), false},         // cut short
      {"didadir-pre_restore-3.sqlite", whole_bytes.substr(0, 4096), true},     // killed while writing
      {"didadir-manual-4.sqlite", std::string(4096, 'x'), false},              // not a database
      {"didadir-manual-5.sqlite", "", true},                                   // killed before the first page
  };
  for (const auto& l : leftovers) {
    write_text_file(folder() / l.file, l.bytes);
    if (l.journal) write_text_file(folder() / (l.file + "-journal"), std::string(512, '\0'));
  }
  {
    // A database that is whole but not one of ours.
    auto other = open_connection(folder() / "didadir-manual-6.sqlite");
    ASSERT_TRUE(other);
    ASSERT_TRUE(exec(other->get(), "CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
  }

  auto entries = listed();
  ASSERT_EQ(entries.size(), leftovers.size() + 2);
  for (const auto& e : entries) {
    EXPECT_EQ(e.unusable.has_value(), e.file != whole->file) << e.file;
  }
  // Unusable files are shown, not recorded: the manifest names the whole snapshot alone.
  auto recorded = read_manifest();
  ASSERT_TRUE(recorded);
  ASSERT_EQ(recorded->size(), 1u);
  EXPECT_EQ(recorded->front().file, whole->file);

  sql("DELETE FROM chart_analyses WHERE updated_at > 100");
  for (const auto& e : entries) {
    if (!e.unusable) continue;
    auto refused = restore_backup(*database, e.file, "Ana");
    ASSERT_FALSE(refused) << e.file;
    EXPECT_TRUE(refused.error().display().starts_with(std::string(kSnapshotUnusable) + ": ")) << refused.error().display();
    EXPECT_EQ(rows(), 100) << e.file;
  }
  // Refusals took no safety snapshots; the whole one still restores.
  EXPECT_EQ(listed().size(), leftovers.size() + 2);
  ASSERT_TRUE(restore_backup(*database, whole->file, "Ana"));
  EXPECT_EQ(rows(), 200);

  // Deleting an unusable file takes its journal with it.
  ASSERT_TRUE(delete_backup("didadir-pre_restore-3.sqlite"));
  EXPECT_FALSE(fs::exists(folder() / "didadir-pre_restore-3.sqlite-journal"));
}

// A process killed while it rewrites the manifest or the reset log leaves the hidden temporary file
// the new text was going to; the next listing clears it away and answers what the last whole
// manifest says.
TEST_F(BackupFaults, ManifestAndResetLogWritesKilledHalfWayLeaveNoTemporaryFiles) {
  auto made = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(made);
  for (const bool manifest : {true, false}) {
    SCOPED_TRACE(manifest ? "manifest" : "reset log");
    auto temporary_files = [&] {
      std::vector<std::string> found;
      for (const auto& name : folder_names()) {
        if (name.starts_with(manifest ? ".manifest.json.tmp-" : ".reset-log.json.tmp-")) found.push_back(name);
      }
      return found;
    };
    // Each rewrite takes long enough (megabytes, then a sync) to be caught in the middle; the
    // process is killed once its temporary file is seen, until one is left behind.
    for (int attempt = 0; attempt < 20 && temporary_files().empty(); ++attempt) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        BackupEntry big = *made;
        big.note = std::string(4 << 20, 'n');
        const ResetEvent event{2000, "Ana", "ana", made->file, 17};
        while (true) {
          if (manifest) {
            (void)write_manifest({big});
          } else {
            (void)write_reset_log(std::vector<ResetEvent>(40000, event));
          }
        }
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (temporary_files().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    ASSERT_FALSE(temporary_files().empty()) << "no write was ever cut off";

    auto entries = listed();
    EXPECT_TRUE(temporary_files().empty()) << temporary_files().front() << " was left behind";
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().file, made->file);
    EXPECT_FALSE(entries.front().unusable);
  }
}

TEST_F(BackupFaults, ListingOnAFullDiskAnswersAndWritesOnlyWhatChanged) {
  SmallFilesystem small(folder(), 8 << 20);
  REQUIRE_MOUNTED(small);
  auto first = create_backup_snapshot(*database, "daily", "Ana", std::nullopt, 1000);
  auto second = create_backup_snapshot(*database, "daily", "Ana", std::nullopt, 2000);
  ASSERT_TRUE(first && second);
  const std::string manifest = read_text_file(folder() / "manifest.json");
  small.fill();

  EXPECT_EQ(listed().size(), 2u);
  EXPECT_EQ(read_text_file(folder() / "manifest.json"), manifest);

  // Something changed: the listing still answers, and the manifest stays as it was.
  fs::remove(first->path);
  small.fill();
  auto entries = listed();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().file, second->file);
  EXPECT_EQ(read_text_file(folder() / "manifest.json"), manifest);
}

TEST_F(BackupFaults, ManifestThatIsAFolderIsSetAsideAndRebuilt) {
  auto made = create_backup_snapshot(*database, "daily", "Ana", std::nullopt, 1000);
  ASSERT_TRUE(made);
  fs::remove(folder() / "manifest.json");
  fs::create_directories(folder() / "manifest.json" / "inside");

  auto entries = listed();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().file, made->file);
  EXPECT_TRUE(fs::is_regular_file(folder() / "manifest.json"));
  bool kept_aside = false;
  for (const auto& name : folder_names()) kept_aside = kept_aside || name.starts_with("manifest.json.unreadable-");
  EXPECT_TRUE(kept_aside);

  // Where the folder cannot be moved (it is a mount point), the commands answer a plain read error.
  fs::remove(folder() / "manifest.json");
  SmallFilesystem pinned(folder() / "manifest.json", 1 << 16);
  REQUIRE_MOUNTED(pinned);
  const std::string unreadable = "read manifest: Is a directory (os error 21)";
  auto listing = list_backups();
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error().display(), unreadable);
  // A snapshot made whole is answered as made even when the manifest cannot take it.
  auto creating = create_backup_snapshot(*database, "manual", "Ana", std::nullopt, 2000);
  ASSERT_TRUE(creating) << creating.error().report();
  EXPECT_TRUE(check_snapshot(creating->path, std::nullopt));
  auto deleting = delete_backup(made->file);
  ASSERT_FALSE(deleting);
  EXPECT_EQ(deleting.error().display(), unreadable);
}

TEST_F(BackupFaults, ResetWithAnUnwritableLogErasesNothing) {
  add_rows(50);
  // A folder that cannot be moved aside (a mount point) where the log should be.
  SmallFilesystem pinned(folder() / "reset-log.json", 1 << 16);
  REQUIRE_MOUNTED(pinned);

  auto refused = reset_database(*database, "Ana", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "read reset log: Is a directory (os error 21); nothing was erased");
  EXPECT_EQ(rows(), 50);
}

TEST_F(BackupFaults, ResetLogThatIsAFolderIsSetAsideAndTheResetRecorded) {
  add_rows(50);
  fs::create_directories(folder() / "reset-log.json" / "inside");

  auto outcome = reset_database(*database, "Ana", true);
  ASSERT_TRUE(outcome) << outcome.error().report();
  EXPECT_EQ(rows(), 0);
  auto log = read_reset_log();
  ASSERT_TRUE(log);
  ASSERT_EQ(log->size(), 1u);
  EXPECT_EQ(log->front().backup_file, outcome->backup.file);
  EXPECT_EQ(log->front().tables_cleared, outcome->tables_cleared);
}

}  // namespace
}  // namespace quillmor::db
