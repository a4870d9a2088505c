/*
 * Runs the program headless in throwaway folders and judges each start from outside, by its
 * answers, exit status, output and files. A start that should succeed is held by a HeadlessApp,
 * whose port and token open an IpcClient for commands. A start that should stop goes through
 * run_program, which gives back the status and the two output streams: log records are looked for
 * in out, the message for the user in err. In those tests the absence of "listening on" shows that
 * no server came up. Each test makes its own home folder, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <map>

#include "support/headless_app.hpp"
#include "support/temp_dir.hpp"

namespace quillmor {
namespace {

using testing::HeadlessApp;
using testing::IpcClient;
using testing::run_program;
using testing::TempDir;

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string instead
// of an error, so a missing file shows up only where the result is compared with bytes that are
// not empty.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Startup, HeadlessServesCommandsOverTheSocket) {
  HeadlessApp app;
  ASSERT_TRUE(std::filesystem::exists(app.data_dir() / "didadir.sqlite"));
  IpcClient ipc(app.port(), app.token());

  // A new home holds no settings. After the one write below, settings_all must hold exactly that
  // entry, so a default value added to its answer would fail here.
  EXPECT_EQ(ipc.call("settings_all").value, nlohmann::json::object());
  ASSERT_TRUE(ipc.call("settings_set", {{"key", "units.temp"}, {"value", "celsius"}}).ok);
  EXPECT_EQ(ipc.call("settings_get", {{"key", "units.temp"}}).value, "celsius");
  EXPECT_EQ(ipc.call("settings_all").value, (nlohmann::json{{"units.temp", "celsius"}}));
  // The shapes travel as text that happens to be JSON. They must come back as the same string, not
  // as a parsed array.
  ASSERT_TRUE(ipc.call("chart_analysis_save", {{"target", "roast:x"}, {"shapes", "[{\"kind\":\"hline\"}]"}}).ok);
  EXPECT_EQ(ipc.call("chart_analysis_get", {{"target", "roast:x"}}).value, "[{\"kind\":\"hline\"}]");

  // The trailing space belongs to the name: commands are matched exactly, and the message repeats
  // the name as sent, hence the two spaces before "not found".
  auto unknown = ipc.call("roasts_list ");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "command roasts_list  not found");
  auto missing = ipc.call("settings_get");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.value.get<std::string>().find("key"), std::string::npos);

  // The log line for the database path is printed before anything else.
  auto out = read(app.home() / "quillmor.stdout");
  EXPECT_NE(out.find("INFO quillmor_didadir_lib::db: opening factory database path=\""), std::string::npos) << out;
}

// Two programs on one folder lose each other's changes; the second start stops before it opens or
// writes anything there, says why, and the first goes on as it was. Once the first has gone (even
// killed), the folder is free again.
TEST(Startup, SecondProgramOnTheSameFolderIsRefused) {
  HeadlessApp first;
  IpcClient a(first.port(), first.token());
  ASSERT_TRUE(a.call("settings_set", {{"key", "shared"}, {"value", "yes"}}).ok);
  const auto data = first.data_dir();
  // Maps each file name to its bytes, so a file added, removed or changed makes two states differ.
  // The -shm file is left out: it is SQLite's shared index of the write-ahead log and also holds
  // lock and reader state, which can change without any change to the data.
  auto folder_state = [&] {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(data)) {
      if (item.path().filename() != "didadir.sqlite-shm") files[item.path().filename().string()] = read(item.path());
    }
    return files;
  };
  const auto before = folder_state();

  // The same HOME leads the second program to the first one's data folder.
  auto second = run_program({"--headless"}, {{"HOME", first.home().string()}});
  EXPECT_NE(second.status, 0);
  EXPECT_EQ(second.out.find("listening on"), std::string::npos) << second.out;
  EXPECT_NE(second.err.find("Quillmor is already running on this data folder."), std::string::npos) << second.err;
  EXPECT_NE(second.err.find(data.string()), std::string::npos) << second.err;
  // The program logs this line when it comes to open the database, so its absence places the
  // refusal before that step.
  EXPECT_EQ(second.out.find("opening factory database"), std::string::npos) << "it opened the database: " << second.out;
  EXPECT_EQ(folder_state(), before);
  EXPECT_EQ(a.call("settings_get", {{"key", "shared"}}).value, "yes");

  // A killed program gets no chance to clean up. The next start must still get the folder, and
  // must find the value that was written before the kill.
  first.kill_hard();
  HeadlessApp::Options options;
  options.home = first.home();
  HeadlessApp after(options);
  IpcClient b(after.port(), after.token());
  EXPECT_EQ(b.call("settings_get", {{"key", "shared"}}).value, "yes");
}

TEST(Startup, TokenIsRequired) {
  HeadlessApp app;
  // A bad token shows in the client's constructor, before any command is sent. The empty token is
  // tried as well, because a check that took it for "none asked for" would still refuse "wrong".
  EXPECT_THROW(IpcClient(app.port(), "wrong"), std::exception);
  EXPECT_THROW(IpcClient(app.port(), ""), std::exception);
}

TEST(Startup, DataFolderBlockedByAFileIsFatal) {
  TempDir home;
  std::filesystem::create_directories(home.path() / ".local" / "share");
  // A plain file takes the name of the data folder while its parent exists, so creating the folder
  // is the step that fails.
  std::ofstream(home.path() / ".local" / "share" / "io.Quillmor.Ruzazoz") << "in the way";
  auto result = run_program({"--headless"}, {{"HOME", home.path().string()}});
  EXPECT_NE(result.status, 0);
  // rfind with position 0 can match only at the start, so this asks that standard error begins
  // with the message, with nothing printed before it.
  EXPECT_EQ(result.err.rfind("failed to initialise factory database: creating data directory\n\nCaused by:\n    ", 0), 0u)
      << result.err;
  EXPECT_NE(result.err.find("(os error"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("ERROR quillmor_didadir_lib: failed to initialise factory database error=creating data directory"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("listening on"), std::string::npos);
}

TEST(Startup, DamagedDatabaseIsKeptAndTheWayBackIsShown) {
  // Random bytes, and a database whose first page (the schema) was overwritten.
  std::string random_bytes(8192, '\0');
  // The bytes are the same on every run: they begin 13, 151, 38, which is not the text an SQLite
  // file starts with.
  for (std::size_t i = 0; i < random_bytes.size(); ++i) random_bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
  std::string malformed;
  {
    TempDir scratch;
    const auto file = scratch.path() / "made.sqlite";
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &conn), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(conn, "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT); INSERT INTO settings VALUES('a','b');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(conn);
    malformed = read(file);
    // The first 100 bytes are SQLite's file header and stay intact, so the file still passes for a
    // database. The damage begins where the first page's own structure does, and shows only when
    // the schema is read.
    for (std::size_t i = 100; i < 1000; ++i) malformed[i] = static_cast<char>(0xA5);
  }
  for (const std::string& damaged : {random_bytes, malformed}) {
    TempDir home;
    const auto data = home.path() / "data" / "io.Quillmor.Ruzazoz";
    std::filesystem::create_directories(data);
    std::ofstream(data / "didadir.sqlite", std::ios::binary) << damaged;

    // With XDG_DATA_HOME set, the data folder lies under it and not under .local/share in the
    // home.
    auto result = run_program({"--headless"}, {{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home.path() / "data").string()}});
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.out.find("listening on"), std::string::npos);
    EXPECT_EQ(read(data / "didadir.sqlite"), damaged) << "the damaged file must stay as it was";
    EXPECT_NE(result.out.find("the database file is damaged"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find((data / "backups").string()), std::string::npos) << result.out;
    for (const std::string& said : {(data / "didadir.sqlite").string(), (data / "backups").string(),
                                    std::string("To restore one")}) {
      EXPECT_NE(result.err.find(said), std::string::npos) << said << " in " << result.err;
    }
  }
}

// Beside existing snapshots, an empty or missing database file is damage, not a first start: a new
// empty database would hide the data, and its daily snapshots would push the good ones out. A
// folder where the database or its log should be names the snapshots too. Nothing is changed.
TEST(Startup, DatabaseFileMissingOrEmptyBesideSnapshotsIsDamage) {
  // One state of the data folder and the headline it must lead to. make runs after the snapshot
  // has been put in backups, which the third case relies on: it copies its database from there.
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& data)> make;
    std::string headline;
  };
  const Case cases[] = {
      {"empty", [](const auto& data) { std::ofstream(data / "didadir.sqlite"); }, "The database file is damaged."},
      {"missing", [](const auto&) {}, "The database file is missing."},
      {"folder as the log", [](const auto& data) {
         // The database itself is good here. Only the folder under its log's name keeps it from
         // opening, so the headline must not call the file damaged or missing.
         std::filesystem::copy_file(data / "backups" / "didadir-daily-1000.sqlite", data / "didadir.sqlite");
         std::filesystem::create_directories(data / "didadir.sqlite-wal");
       }, "The database file cannot be opened."},
  };
  // A real snapshot, made by the program.
  TempDir source;
  // The snapshot's bytes are kept in memory, so each case can start from a fresh folder with the
  // same good snapshot.
  std::string snapshot;
  {
    HeadlessApp app({.home = source.path()});
    IpcClient ipc(app.port(), app.token());
    auto made = ipc.call("db_backup_create", {{"reason", "daily"}, {"actor", "A"}, {"note", nullptr}});
    ASSERT_TRUE(made.ok) << made.value;
    snapshot = read(made.value["path"].get<std::string>());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const auto data = home.path() / "data" / "io.Quillmor.Ruzazoz";
    std::filesystem::create_directories(data / "backups");
    std::ofstream(data / "backups" / "didadir-daily-1000.sqlite", std::ios::binary) << snapshot;
    c.make(data);
    auto result = run_program({"--headless"}, {{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home.path() / "data").string()}});
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.out.find("listening on"), std::string::npos);
    EXPECT_NE(result.err.find(c.headline), std::string::npos) << result.err;
    EXPECT_NE(result.err.find((data / "backups").string()), std::string::npos) << result.err;
    EXPECT_EQ(read(data / "backups" / "didadir-daily-1000.sqlite"), snapshot);
    // Counts the entries in backups: a snapshot taken during the failed start would make it 2, and
    // one pruned would make it 0.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "backups"), {}), 1) << "the snapshots were touched";
  }
}

TEST(Startup, UnresolvableHomeIsFatal) {
  // Switching to another user needs root, so elsewhere the test is skipped and not failed.
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  // A user with no home in the environment and none in the password database.
  auto result = run_program({"--headless"}, {{"HOME", "\x01unset"}, {"XDG_DATA_HOME", "\x01unset"}},
                            std::chrono::seconds(20),
                            {"/usr/bin/setpriv", "--reuid=54321", "--regid=54321", "--clear-groups", "--"});
  EXPECT_NE(result.status, 0);
  // The whole of standard error is compared: this failure has no "Caused by" part, unlike the
  // blocked folder above.
  EXPECT_EQ(result.err, "failed to initialise factory database: could not resolve OS project directories\n") << result.err;
  EXPECT_NE(result.out.find("error=could not resolve OS project directories"), std::string::npos) << result.out;
}

// An environment and what standard output must then hold: info_line for the INFO record with the
// database path, colour for terminal escape codes.
struct LogCase {
  std::map<std::string, std::string> env;
  bool info_line;
  bool colour;
};

TEST(Startup, LogFilterAndColourFollowTheEnvironment) {
  // Colour is on even though the output is captured, and an empty NO_COLOR counts as not set. A
  // level that cannot be read leaves INFO on. In the last case the general level is error, but the
  // record's own target, quillmor_didadir_lib::db, is set to debug, and the narrower rule wins.
  const LogCase cases[] = {
      {{}, true, true},
      {{{"NO_COLOR", "1"}}, true, false},
      {{{"NO_COLOR", ""}}, true, true},
      {{{"SPDLOG_LEVEL", "warn"}, {"NO_COLOR", "1"}}, false, false},
      {{{"SPDLOG_LEVEL", "quillmor_didadir_lib=bogus"}, {"NO_COLOR", "1"}}, true, false},
      {{{"SPDLOG_LEVEL", "quillmor_didadir_lib::db=debug,error"}, {"NO_COLOR", "1"}}, true, false},
  };
  for (const auto& c : cases) {
    TempDir home;
    // A folder where the database file should be: start-up logs the path, then ends at once.
    std::filesystem::create_directories(home.path() / ".local" / "share" / "io.Quillmor.Ruzazoz" / "didadir.sqlite");
    auto env = c.env;
    env["HOME"] = home.path().string();
    // NO_COLOR is settled for each case, so the value in the environment the tests run in cannot
    // decide the outcome.
    if (!env.count("NO_COLOR")) env["NO_COLOR"] = "\x01unset";
    auto result = run_program({"--headless"}, env);
    EXPECT_EQ(result.out.find("opening factory database") != std::string::npos, c.info_line) << result.out;
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.colour) << result.out;
    // The message for the user does not pass through the log filter: it is there even when warn
    // hides the INFO line.
    EXPECT_NE(result.err.find("opening sqlite database"), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace quillmor
