#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "support/headless_app.hpp"
#include "support/isolated_home.hpp"
#include "support/small_filesystem.hpp"
#include "support/temp_dir.hpp"

namespace quillmor {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// The backup, restore and reset commands as the page calls them, through the real program.
TEST(BackupCommandsHeadless, SafetyNetOverTheSocket) {
  testing::TempDir home;
  const fs::path opener_log = home.path() / "opener.log";
  testing::write_text_file(home.path() / "bin" / "xdg-open",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opener_log.string() + "'\n");
  fs::permissions(home.path() / "bin" / "xdg-open", fs::perms::owner_all);
  testing::HeadlessApp::Options options;
  options.home = home.path();
  options.env = {{"PATH", (home.path() / "bin").string() + ":/usr/bin:/bin"},
                 {"DBUS_SESSION_BUS_ADDRESS", "\x01unset"},
                 {"XDG_RUNTIME_DIR", "\x01unset"},
                 {"USER", "roaster"}};
  testing::HeadlessApp app(options);
  testing::IpcClient ipc(app.port(), app.token());
  const fs::path backups = app.data_dir() / "backups";

  EXPECT_EQ(ipc.call("db_backups_list").value, json::array());
  ASSERT_TRUE(ipc.call("settings_set", {{"key", "theme"}, {"value", "dark"}}).ok);
  auto created = ipc.call("db_backup_create", {{"reason", "hourly"}, {"actor", "Ana"}, {"note", nullptr}});
  ASSERT_TRUE(created.ok) << created.value;
  EXPECT_EQ(created.value["reason"], "manual");
  EXPECT_EQ(created.value["actor"], "Ana");
  EXPECT_EQ(created.value["os_user"], "roaster");
  EXPECT_EQ(created.value["schema_version"], "5");
  EXPECT_TRUE(created.value["note"].is_null());
  EXPECT_EQ(created.value["path"], (backups / created.value["file"].get<std::string>()).string());
  EXPECT_FALSE(ipc.call("db_backup_create", {{"reason", "daily"}}).ok);  // actor is required

  EXPECT_EQ(ipc.call("db_backups_dir_path").value, backups.string());
  EXPECT_EQ(ipc.call("db_backups_reveal").value, backups.string());
  EXPECT_EQ(testing::read_text_file(opener_log), backups.string() + "\n");

  ASSERT_TRUE(ipc.call("settings_set", {{"key", "theme"}, {"value", "light"}}).ok);
  auto restored = ipc.call("db_backup_restore", {{"file", created.value["file"]}, {"actor", "Ben"}});
  ASSERT_TRUE(restored.ok) << restored.value;
  EXPECT_EQ(restored.value["reason"], "pre_restore");
  EXPECT_EQ(ipc.call("settings_get", {{"key", "theme"}}).value, "dark");

  auto refused = ipc.call("db_backup_delete", {{"file", "manifest.json"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "\"manifest.json\" is not a backup snapshot");
  EXPECT_TRUE(fs::exists(backups / "manifest.json"));

  EXPECT_EQ(ipc.call("db_outbox_pending").value, 0);
  auto reset = ipc.call("db_reset", {{"actor", "Ana"}, {"force", false}});
  ASSERT_TRUE(reset.ok) << reset.value;
  EXPECT_EQ(reset.value["tables_cleared"], 19);
  EXPECT_EQ(reset.value["backup"]["reason"], "pre_reset");
  EXPECT_EQ(ipc.call("settings_all").value, json::object());
  auto log = ipc.call("db_reset_log");
  ASSERT_EQ(log.value.size(), 1u);
  EXPECT_EQ(log.value[0]["backup_file"], reset.value["backup"]["file"]);
  EXPECT_EQ(log.value[0]["actor"], "Ana");

  EXPECT_EQ(ipc.call("db_backups_prune", {{"keep", 0}}).value, 0);
  EXPECT_FALSE(ipc.call("db_backups_prune", {{"keep", -1}}).ok);
  auto listed = ipc.call("db_backups_list").value;
  ASSERT_EQ(listed.size(), 3u);
  ASSERT_TRUE(ipc.call("db_backup_delete", {{"file", created.value["file"]}}).ok);
  EXPECT_EQ(ipc.call("db_backups_list").value.size(), 2u);

  // No window behind the loopback host: the window operations say so.
  EXPECT_EQ(ipc.call("capture_screenshot").value, "main window not found");
  EXPECT_FALSE(ipc.call("print_page").ok);
  EXPECT_EQ(ipc.call("screenshot_permission", {{"prompt", false}}).value, true);
}

// Every page keeps a copy of the settings: another page hears each stored value, and hears that
// the whole table changed when a restore or a reset replaced it, so an open page can follow.
TEST(BackupCommandsHeadless, EveryPageHearsWhatIsStoredAndWhenTheTableIsReplaced) {
  testing::TempDir home;
  testing::HeadlessApp::Options options;
  options.home = home.path();
  testing::HeadlessApp app(options);
  testing::IpcClient writer(app.port(), app.token());
  testing::IpcClient other(app.port(), app.token());
  using namespace std::chrono_literals;
  auto next_change = [&] {
    auto event = other.wait_event("settings:changed", 10s);
    return event ? event->payload : json("(none)");
  };

  ASSERT_TRUE(writer.call("settings_set", {{"key", "locale"}, {"value", "de-DE"}}).ok);
  EXPECT_EQ(next_change(), json({{"key", "locale"}, {"value", "de-DE"}}));
  // A refused write is no change: the next event the other page hears is the next stored value.
  EXPECT_FALSE(writer.call("settings_set", {{"key", "_local_num_seq"}, {"value", "9"}}).ok);
  auto created = writer.call("db_backup_create", {{"reason", "manual"}, {"actor", "Ana"}});
  ASSERT_TRUE(created.ok) << created.value;
  ASSERT_TRUE(writer.call("settings_set", {{"key", "locale"}, {"value", "ja-JP"}}).ok);
  EXPECT_EQ(next_change(), json({{"key", "locale"}, {"value", "ja-JP"}}));

  ASSERT_TRUE(writer.call("db_backup_restore", {{"file", created.value["file"]}, {"actor", "Ben"}}).ok);
  EXPECT_EQ(next_change(), json::object());
  EXPECT_EQ(writer.call("settings_get", {{"key", "locale"}}).value, "de-DE");
  ASSERT_TRUE(writer.call("db_reset", {{"actor", "Ana"}, {"force", true}}).ok);
  EXPECT_EQ(next_change(), json::object());
  other.pump(200ms);
  EXPECT_FALSE(other.wait_event("settings:changed", 0ms));
}

// A user name that is not text cannot be recorded; a backup and a reset that were done are
// answered as done, with the user named "unknown".
TEST(BackupCommandsHeadless, UserNameThatIsNotTextNeverTurnsADoneCommandIntoAnError) {
  testing::HeadlessApp app({.env = {{"USER", "ro\xff\xfester"}, {"USERNAME", "\x01unset"}}});
  testing::IpcClient ipc(app.port(), app.token());
  auto created = ipc.call("db_backup_create", {{"reason", "manual"}, {"actor", "Ana"}, {"note", nullptr}});
  ASSERT_TRUE(created.ok) << created.value;
  EXPECT_EQ(created.value["os_user"], "unknown");
  auto reset = ipc.call("db_reset", {{"actor", "Ana"}, {"force", true}});
  ASSERT_TRUE(reset.ok) << reset.value;
  auto log = ipc.call("db_reset_log");
  ASSERT_TRUE(log.ok && log.value.size() == 1u) << log.value;
  EXPECT_EQ(log.value[0]["os_user"], "unknown");
}

// On a full disk, a command's answer keeps its phrase and says why: the disk is full.
TEST(BackupCommandsHeadless, FullDiskIsNamedInTheAnswer) {
  testing::TempDir home;
  const fs::path data = home.path() / ".local" / "share" / "io.Quillmor.Ruzazoz";
  testing::SmallFilesystem disk(data, 8 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small filesystem needs root";
  testing::HeadlessApp app({.home = home.path()});
  testing::IpcClient ipc(app.port(), app.token());
  ASSERT_TRUE(ipc.call("settings_set", {{"key", "theme"}, {"value", "dark"}}).ok);
  disk.fill();
  const std::string big(256 * 1024, 'x');
  auto setting = ipc.call("settings_set", {{"key", "notes"}, {"value", big}});
  EXPECT_FALSE(setting.ok);
  EXPECT_EQ(setting.value, "writing setting: the disk is full");
  auto backup = ipc.call("db_backup_create", {{"reason", "manual"}, {"actor", "Ana"}, {"note", nullptr}});
  EXPECT_FALSE(backup.ok);
  EXPECT_EQ(backup.value, "VACUUM INTO snapshot: the disk is full");
  disk.empty();
  EXPECT_EQ(ipc.call("settings_get", {{"key", "theme"}}).value, "dark");
}

// Damaged data pages leave the schema readable, so the program starts; the quick check after start
// names the file, and a backup that fails on the damage says the file is damaged.
TEST(BackupCommandsHeadless, DamagedDataPagesAreFoundAndNamed) {
  testing::TempDir home;
  const fs::path file = home.path() / ".local" / "share" / "io.Quillmor.Ruzazoz" / "didadir.sqlite";
  {
    testing::HeadlessApp app({.home = home.path()});
    testing::IpcClient ipc(app.port(), app.token());
    EXPECT_EQ(ipc.call("db_check").value, nullptr);
    for (int i = 0; i < 300; ++i) {
      auto stored = ipc.call("roasts_insert", {{"localUuid", "r" + std::to_string(i)},
                                               {"payloadJson", "{\"meta\":{\"bean_name\":\"" + std::string(900, 'b') + "\"}}"}});
      ASSERT_TRUE(stored.ok) << stored.value;
    }
  }
  {
    // The log folded into the file, so that the damage below lands on the roasts' pages.
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &conn), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(conn, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(conn);
  }
  ASSERT_GT(fs::file_size(file), 40u * 4096);
  {
    // Pages in the middle of the roasts, overwritten; the first page (the schema) is left whole.
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(20 * 4096);
    const std::string junk(8 * 4096, '\xa5');
    bytes.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  testing::HeadlessApp app({.home = home.path()});
  testing::IpcClient ipc(app.port(), app.token());
  auto found = ipc.call("db_check", json::object(), std::chrono::seconds(60));
  ASSERT_TRUE(found.ok) << found.value;
  ASSERT_TRUE(found.value.is_object()) << found.value;
  EXPECT_EQ(found.value["file"], file.string());
  EXPECT_EQ(found.value["backups"], (file.parent_path() / "backups").string());
  auto backup = ipc.call("db_backup_create", {{"reason", "daily"}, {"actor", "Ana"}, {"note", nullptr}});
  EXPECT_FALSE(backup.ok);
  EXPECT_EQ(backup.value, "VACUUM INTO snapshot: the database file is damaged");
}

// A desktop without a file manager: the opener that fails and the opener that is not there at all
// both answer with the folder's path, so the page can tell the user where the backups are.
TEST(BackupCommandsHeadless, RevealWithoutAFileManagerNamesTheFolder) {
  testing::TempDir home;
  testing::write_text_file(home.path() / "failing" / "xdg-open", "#!/bin/sh\nexit 3\n");
  fs::permissions(home.path() / "failing" / "xdg-open", fs::perms::owner_all);
  fs::create_directories(home.path() / "empty");
  for (const char* bin : {"failing", "empty"}) {
    testing::HeadlessApp::Options options;
    options.home = home.path();
    options.env = {{"PATH", (home.path() / bin).string()},
                   {"DBUS_SESSION_BUS_ADDRESS", "\x01unset"},
                   {"XDG_RUNTIME_DIR", "\x01unset"}};
    testing::HeadlessApp app(options);
    testing::IpcClient ipc(app.port(), app.token());
    const std::string backups = (app.data_dir() / "backups").string();
    auto revealed = ipc.call("db_backups_reveal");
    ASSERT_FALSE(revealed.ok) << bin;
    const std::string text = revealed.value.get<std::string>();
    if (std::string(bin) == "failing") {
      EXPECT_EQ(text, "could not open the backups folder: " + backups);
    } else {
      EXPECT_TRUE(text.starts_with("could not open the folder: ")) << text;
      EXPECT_TRUE(text.ends_with("; the backups folder is " + backups)) << text;
    }
  }
}

}  // namespace
}  // namespace quillmor
