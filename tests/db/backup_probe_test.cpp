// The real program over a database of a few thousand roasts, killed in the middle of backups and
// restores and run out of disk space while it makes them: whatever the moment, no snapshot it
// lists brings back fewer roasts than the database held when the snapshot was made, and the
// database never ends with fewer roasts than it held before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/headless_app.hpp"
#include "support/small_filesystem.hpp"
#include "support/temp_dir.hpp"

namespace quillmor {
namespace {
namespace fs = std::filesystem;
using testing::HeadlessApp;
using testing::IpcClient;
using testing::SmallFilesystem;
using testing::TempDir;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// Commands that copy the whole database may take a while on a starved machine.
constexpr auto kCopyTimeout = std::chrono::seconds(120);

std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct SqliteCloser {
  void operator()(sqlite3* conn) const { sqlite3_close(conn); }
};
using Connection = std::unique_ptr<sqlite3, SqliteCloser>;

Connection open_file(const fs::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  Connection conn(raw);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(raw, 10000);
  return conn;
}

// A count a query makes in a database file, read without changing it; -1 when it cannot be read.
std::int64_t count_in(const fs::path& file, const char* query) {
  auto conn = open_file(file, SQLITE_OPEN_READONLY);
  if (!conn) return -1;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(conn.get(), query, -1, &stmt, nullptr) != SQLITE_OK) return -1;
  const std::int64_t count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  return count;
}

std::int64_t roasts_in(const fs::path& file) { return count_in(file, "SELECT COUNT(*) FROM roasts"); }

class BackupProbe : public ::testing::Test {
 protected:
  fs::path data_dir() const { return home.path() / ".local" / "share" / "io.Quillmor.Ruzazoz"; }
  fs::path database_file() const { return data_dir() / "didadir.sqlite"; }
  fs::path backups() const { return data_dir() / "backups"; }

  void start() {
    HeadlessApp::Options options;
    options.home = home.path();
    app = std::make_unique<HeadlessApp>(options);
    ipc = std::make_unique<IpcClient>(app->port(), app->token());
  }

  void kill_hard() {
    ipc.reset();
    app->kill_hard();
    app.reset();
  }

  // The program builds the schema; the roasts then go straight into the file while it is stopped
  // (about 1.3 KB each, like a short roast's readings).
  void seed(int count) {
    start();
    ipc.reset();
    app.reset();
    auto conn = open_file(database_file(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(conn);
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
        ") INSERT INTO roasts(local_uuid, payload, bean_name, batch_number, created_at) "
        "SELECT 'seed-' || i, '{\"readings\":\"' || hex(randomblob(600)) || '\"}', 'Bean ' || (i % 40), 'B' || i, i FROM n";
    ASSERT_EQ(sqlite3_exec(conn.get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(conn.get());
    held_.push_back({0, count});
  }

  // One more roast, stored and acknowledged by the program; then what the database holds from now
  // on is noted with the time, for the snapshots made after it.
  void add_roast() {
    const std::string id = "round-" + std::to_string(held_.size());
    auto stored = ipc->call("roasts_insert", {{"localUuid", id}, {"payloadJson", "{\"meta\":{\"bean_name\":\"Probe\"}}"}});
    ASSERT_TRUE(stored.ok) << stored.value;
    const std::int64_t now_held = roasts_in(database_file());
    ASSERT_EQ(now_held, held_.back().second + 1);
    held_.push_back({wall_ms(), now_held});
  }

  std::int64_t held() const { return held_.back().second; }

  // What the database held when a snapshot stamped `created_at_ms` was started.
  std::int64_t held_at(std::int64_t created_at_ms) const {
    std::int64_t count = held_.front().second;
    for (const auto& [since, n] : held_) {
      if (since <= created_at_ms) count = n;
    }
    return count;
  }

  // A snapshot of what the database holds now, answered whole.
  Json good_snapshot() {
    auto made = ipc->call("db_backup_create", {{"reason", "manual"}, {"actor", "Probe"}, {"note", nullptr}}, kCopyTimeout);
    EXPECT_TRUE(made.ok) << made.value;
    return made.value;
  }

  // After each round, with the program running again: the database holds what it held, every
  // listed snapshot is whole and holds what the database held when it was made, and nothing an
  // unfinished snapshot or manifest write left is in the folder. Answers the listing.
  Json check_round(const std::string& round) {
    SCOPED_TRACE(round);
    EXPECT_GE(roasts_in(database_file()), held()) << "the database lost roasts";
    auto listed = ipc->call("db_backups_list");
    EXPECT_TRUE(listed.ok) << listed.value;
    if (!listed.ok) return Json::array();
    for (const auto& entry : listed.value) {
      const std::string file = entry["file"];
      // The program names only complete snapshots, so none of them should fail its check.
      EXPECT_FALSE(entry.contains("unusable")) << file << ": " << entry.value("unusable", "");
      EXPECT_GE(roasts_in(backups() / file), held_at(entry["created_at_ms"].get<std::int64_t>()))
          << file << " holds fewer roasts than the database it was made from";
    }
    for (const auto& item : fs::directory_iterator(backups())) {
      const std::string name = item.path().filename().string();
      EXPECT_FALSE(name.ends_with("-journal") || name.ends_with(".partial") || name.find(".tmp-") != std::string::npos)
          << name << " was left behind";
    }
    return listed.value;
  }

  // Restores every snapshot of the listing through the program: each brings back what the
  // database held when it was made.
  void every_snapshot_restores_whole(const Json& listed) {
    for (const auto& entry : listed) {
      const std::string file = entry["file"];
      auto restored = ipc->call("db_backup_restore", {{"file", file}, {"actor", "Probe"}}, kCopyTimeout);
      ASSERT_TRUE(restored.ok) << file << ": " << restored.value;
      EXPECT_EQ(roasts_in(database_file()), held_at(entry["created_at_ms"].get<std::int64_t>())) << file;
    }
  }

  // Sends a command, lets it run for `after`, then kills the program: a point somewhere in the
  // work, or before or after it. The checks hold at any such point.
  void kill_during(const std::string& cmd, const Json& args, std::chrono::microseconds after) {
    ipc->send(cmd, args);
    std::this_thread::sleep_for(after);
    kill_hard();
  }

  // How long a command takes here, for spreading the kill points over its work.
  std::chrono::microseconds timed(const std::string& cmd, const Json& args) {
    const auto began = Clock::now();
    auto answer = ipc->call(cmd, args, kCopyTimeout);
    EXPECT_TRUE(answer.ok) << cmd << ": " << answer.value;
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);
  }

  TempDir home;
  std::unique_ptr<HeadlessApp> app;
  std::unique_ptr<IpcClient> ipc;
  std::vector<std::pair<std::int64_t, std::int64_t>> held_;  // since (wall ms), roasts held
};

// Points spread evenly over the work of a command, from its start to its end: six for the suite,
// or as many as QUILLMOR_PROBE_KILLS asks for a longer probe run by hand.
std::vector<double> kill_points() {
  int count = 6;
  if (const char* asked = std::getenv("QUILLMOR_PROBE_KILLS")) count = std::max(2, std::atoi(asked));
  std::vector<double> points;
  for (int i = 0; i < count; ++i) points.push_back(static_cast<double>(i) / (count - 1));
  return points;
}

TEST_F(BackupProbe, KillsDuringBackupsAndRestoresLoseNoRoasts) {
  seed(4000);
  start();
  add_roast();
  const Json backup_args = {{"reason", "manual"}, {"actor", "Probe"}, {"note", nullptr}};
  const auto backup_time = timed("db_backup_create", backup_args);
  const Json good = good_snapshot();
  const Json restore_args = {{"file", good["file"]}, {"actor", "Probe"}};
  const auto restore_time = timed("db_backup_restore", restore_args);
  check_round("measuring");
  kill_hard();

  for (double point : kill_points()) {
    start();
    add_roast();
    kill_during("db_backup_create", backup_args,
                std::chrono::microseconds(static_cast<std::int64_t>(point * backup_time.count())));
    start();
    check_round("backup killed at " + std::to_string(point));
    kill_hard();
  }
  for (double point : kill_points()) {
    start();
    add_roast();
    const Json fresh = good_snapshot();
    kill_during("db_backup_restore", {{"file", fresh["file"]}, {"actor", "Probe"}},
                std::chrono::microseconds(static_cast<std::int64_t>(point * restore_time.count())));
    start();
    check_round("restore killed at " + std::to_string(point));
    kill_hard();
  }

  start();
  every_snapshot_restores_whole(check_round("after every kill"));
}

TEST_F(BackupProbe, FullDiskDuringBackupsAndRestoresLosesNoRoasts) {
  SmallFilesystem disk(data_dir(), 96 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small filesystem needs root";
  seed(2500);
  start();
  add_roast();
  const Json backup_args = {{"reason", "manual"}, {"actor", "Probe"}, {"note", nullptr}};

  {
    SCOPED_TRACE("backup on a full disk");
    disk.fill();
    auto refused = ipc->call("db_backup_create", backup_args, kCopyTimeout);
    EXPECT_FALSE(refused.ok) << refused.value;
    disk.empty();
    check_round("backup on a full disk");
  }
  {
    SCOPED_TRACE("disk filled during a backup");
    add_roast();
    const long id = ipc->send("db_backup_create", backup_args);
    disk.fill();
    auto answer = ipc->wait_answer(id, kCopyTimeout);
    ASSERT_TRUE(answer);
    disk.empty();
    const Json listed = check_round("disk filled during a backup");
    if (answer->ok) {
      bool listed_whole = false;
      for (const auto& entry : listed) listed_whole = listed_whole || entry["file"] == answer->value["file"];
      EXPECT_TRUE(listed_whole) << "a snapshot answered as made is not listed";
    }
  }
  {
    SCOPED_TRACE("restore with room for its safety snapshot but not for the copy");
    add_roast();
    const Json good = good_snapshot();
    disk.fill_leaving(good["size_bytes"].get<std::size_t>() * 5 / 4);
    // Refused or done: either way nothing is lost.
    (void)ipc->call("db_backup_restore", {{"file", good["file"]}, {"actor", "Probe"}}, kCopyTimeout);
    disk.empty();
    check_round("restore on a nearly full disk");
    // The program goes on as before.
    add_roast();
  }
  {
    SCOPED_TRACE("disk filled during a restore");
    const Json good = good_snapshot();
    const long id = ipc->send("db_backup_restore", {{"file", good["file"]}, {"actor", "Probe"}});
    disk.fill();
    auto answer = ipc->wait_answer(id, kCopyTimeout);
    ASSERT_TRUE(answer);
    disk.empty();
    check_round("disk filled during a restore");
  }
  for (const char* cmd : {"db_backup_create", "db_backup_restore"}) {
    SCOPED_TRACE(std::string("disk filled during ") + cmd + ", then killed");
    add_roast();
    const Json good = good_snapshot();
    const Json args = std::string(cmd) == "db_backup_create" ? backup_args : Json{{"file", good["file"]}, {"actor", "Probe"}};
    ipc->send(cmd, args);
    disk.fill();
    kill_hard();
    disk.empty();
    start();
    check_round(std::string("disk filled during ") + cmd + ", then killed");
  }

  every_snapshot_restores_whole(check_round("after the full disks"));
  good_snapshot();
}

// Besides the roasts, what a reset must erase whole or not at all: 200 outbox events the cloud has
// not had and 22 settings of the user's.
constexpr const char* kSettings = "SELECT COUNT(*) FROM settings WHERE key NOT LIKE '\\_%' ESCAPE '\\'";
constexpr const char* kPending = "SELECT COUNT(*) FROM sync_outbox WHERE completed_at IS NULL";

void add_outbox_and_settings(const fs::path& database) {
  auto conn = open_file(database, SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(conn);
  const char* sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
      "INSERT INTO sync_outbox(event_uuid, event_type, payload, created_at) SELECT 'e' || i, 'roast.create', '{}', i FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 22) "
      "INSERT INTO settings(key, value) SELECT 'probe.' || i, 'v' FROM n;";
  ASSERT_EQ(sqlite3_exec(conn.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(conn.get());
}

// A reset killed anywhere after its safety snapshot leaves the database either whole as it was
// (roasts, settings and waiting outbox events alike) with no reset logged, or reset with the reset
// logged; never some tables erased and others kept, and never a log that says done for a reset
// that was not.
TEST_F(BackupProbe, KillsDuringResetsLeaveNoHalfReset) {
  seed(4000);
  add_outbox_and_settings(database_file());
  const Json reset_args = {{"actor", "Probe"}, {"force", true}};

  auto reset_logged = [&] {
    auto log = ipc->call("db_reset_log");
    EXPECT_TRUE(log.ok) << log.value;
    return log.ok ? log.value.size() : 0u;
  };
  // The reset's own safety snapshot, once it is in place: the erase comes after it.
  fs::create_directories(backups());
  auto pre_reset_files = [&] {
    std::vector<std::string> files;
    for (const auto& item : fs::directory_iterator(backups())) {
      const std::string name = item.path().filename().string();
      if (name.starts_with("didadir-pre_reset-") && name.ends_with(".sqlite")) files.push_back(name);
    }
    return files;
  };
  auto wait_for_new_safety_snapshot = [&](std::size_t before) {
    const auto deadline = Clock::now() + kCopyTimeout;
    while (pre_reset_files().size() <= before && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return Clock::now();
  };
  // Brings the data back from the reset's safety snapshot for the next round.
  auto undo_reset = [&](const std::string& file) {
    auto restored = ipc->call("db_backup_restore", {{"file", file}, {"actor", "Probe"}, {"force", true}}, kCopyTimeout);
    ASSERT_TRUE(restored.ok) << restored.value;
    ASSERT_EQ(roasts_in(database_file()), held());
  };

  // How long the erase takes after the safety snapshot is in place.
  start();
  std::chrono::microseconds erase_time{};
  {
    const auto snapshots = pre_reset_files().size();
    const auto began = Clock::now();
    const long id = ipc->send("db_reset", reset_args);
    const auto snapshot_done = wait_for_new_safety_snapshot(snapshots);
    auto answer = ipc->wait_answer(id, kCopyTimeout);
    ASSERT_TRUE(answer && answer->ok) << (answer ? answer->value.dump() : "no answer");
    erase_time = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - std::max(began, snapshot_done));
    undo_reset(answer->value["backup"]["file"]);
  }
  kill_hard();

  for (double point : kill_points()) {
    SCOPED_TRACE("reset killed at " + std::to_string(point) + " of the erase");
    start();
    const auto logged_before = reset_logged();
    const auto snapshots = pre_reset_files().size();
    ipc->send("db_reset", reset_args);
    wait_for_new_safety_snapshot(snapshots);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(point * 1.5 * erase_time.count())));
    kill_hard();
    start();
    const std::int64_t roasts = roasts_in(database_file());
    const std::int64_t settings = count_in(database_file(), kSettings);
    const std::int64_t pending = count_in(database_file(), kPending);
    if (roasts == 0) {
      EXPECT_EQ(settings, 0);
      EXPECT_EQ(pending, 0);
      EXPECT_EQ(reset_logged(), logged_before + 1) << "a reset that happened is not in the log";
      auto log = ipc->call("db_reset_log");
      ASSERT_TRUE(log.ok && !log.value.empty());
      undo_reset(log.value[0]["backup_file"]);
    } else {
      EXPECT_EQ(roasts, held()) << "roasts lost without a whole reset";
      EXPECT_EQ(settings, 22) << "settings lost without a whole reset";
      EXPECT_EQ(pending, 200) << "outbox events lost without a whole reset";
      EXPECT_EQ(reset_logged(), logged_before) << "the log names a reset that did not happen";
    }
    kill_hard();
  }
}

// A reset that runs out of disk space, whether for its safety snapshot or while it erases, erases
// nothing, says that the disk is full, and leaves no entry in the reset log. The disk is left with
// room for nothing, then for the safety snapshot and a little more, a page at a time, until a
// reset goes through.
TEST_F(BackupProbe, ResetOnAFullDiskErasesNothingAndSaysWhy) {
  SmallFilesystem disk(data_dir(), 48 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small filesystem needs root";
  seed(1500);
  add_outbox_and_settings(database_file());
  start();
  const Json sized = good_snapshot();
  ASSERT_TRUE(ipc->call("db_backup_delete", {{"file", sized["file"]}}).ok);
  const std::size_t snapshot_bytes = sized["size_bytes"].get<std::size_t>();

  std::vector<std::size_t> rooms = {0};
  for (std::size_t page = 0; page <= 64; ++page) rooms.push_back(snapshot_bytes + page * 4096);
  int failed_in_the_erase = 0;
  bool went_through = false;
  for (const std::size_t room : rooms) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    disk.fill_leaving(room);
    auto answer = ipc->call("db_reset", {{"actor", "Probe"}, {"force", true}}, kCopyTimeout);
    disk.empty();
    auto log = ipc->call("db_reset_log");
    ASSERT_TRUE(log.ok) << log.value;
    if (answer.ok) {
      ASSERT_EQ(log.value.size(), 1u) << "a reset that was done is not in the log";
      went_through = true;
      break;
    }
    const std::string said = answer.value.get<std::string>();
    const bool erase_failed = said.ends_with(": the disk is full; nothing was erased");
    EXPECT_TRUE(erase_failed || said == "VACUUM INTO snapshot: the disk is full") << said;
    EXPECT_EQ(roasts_in(database_file()), held()) << said;
    EXPECT_EQ(count_in(database_file(), kSettings), 22) << said;
    EXPECT_EQ(count_in(database_file(), kPending), 200) << said;
    EXPECT_EQ(log.value, Json::array()) << "the log names a reset that failed: " << said;
    // Nor is an entry left waiting for the log at the next start.
    EXPECT_EQ(count_in(database_file(), "SELECT COUNT(*) FROM settings WHERE key = '_reset_log_pending'"), 0) << said;
    if (erase_failed) ++failed_in_the_erase;
    // The safety snapshot a reset made before it failed takes room the next round needs.
    for (const auto& entry : ipc->call("db_backups_list").value) {
      ASSERT_TRUE(ipc->call("db_backup_delete", {{"file", entry["file"]}}).ok);
    }
  }
  EXPECT_TRUE(went_through) << "no reset went through with room for its snapshot and 64 pages more";
  EXPECT_GT(failed_in_the_erase, 0) << "no reset ran out of space after its safety snapshot";
}

}  // namespace
}  // namespace quillmor
