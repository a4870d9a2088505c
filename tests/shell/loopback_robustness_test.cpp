// The real program as `quillmor --headless` under hostile input and load: every call whose id can
// be read is answered, a client that stops reading cannot make the core keep its events, and
// waiting on the desktop's opener never holds the main thread.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/syscall.h>

#include <algorithm>
#include <csignal>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/headless_app.hpp"
#include "support/isolated_home.hpp"
#include "support/temp_dir.hpp"

namespace quillmor {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(LoopbackRobustness, EveryCallWithAReadableIdIsAnsweredAndTheCoreKeepsServing) {
  testing::HeadlessApp app;
  testing::IpcClient ipc(app.port(), app.token());
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    long id;
    std::string text;
  };
  const Case cases[] = {
      {1001, R"({"id":1001,"cmd":"settings_all","args":{"x":)" + deep + "}}"},
      {1002, R"({"cmd":"settings_all","args":{"x":)" + deep + R"(},"id":1002})"},
      {1003, R"({"id":1003,"cmd":"settings_set","args":{"key":"\ud800","value":"x"}})"},
      {1004, R"({"id":1004,"cmd":"settings_set","args":{"key":"k","value":1e309}})"},
      {1005, R"({"id":1005,"args":{}})"},
  };
  for (const auto& c : cases) {
    auto answer = ipc.send_text(c.text, c.id);
    ASSERT_TRUE(answer) << "no answer to message " << c.id;
    EXPECT_FALSE(answer->ok);
    EXPECT_NE(answer->value.get<std::string>().find("invalid message"), std::string::npos) << answer->value;
  }
  EXPECT_TRUE(alive(app.pid()));
  EXPECT_TRUE(ipc.call("settings_set", {{"key", "k"}, {"value", "v"}}).ok);
  EXPECT_EQ(ipc.call("settings_all").value, json({{"k", "v"}}));
}

TEST(LoopbackRobustness, ARefusedMessageIsQuotedOnlyAsAShortPrefix) {
  testing::HeadlessApp app;
  testing::IpcClient ipc(app.port(), app.token());
  const std::string bulk(16 * 1024 * 1024, 'q');
  const std::string messages[] = {
      R"({"id":3001,"cmd":"settings_all","args":{"x":")" + bulk + "\x01\"}}",  // an unescaped control character
      R"({"id":3001,"cmd":"settings_all","args":{"x":")" + bulk,                // a text that never ends
      R"({"id":3001,"cmd":")" + bulk + R"(","args":{}})",                          // a command no one has
      R"({"id":3001,"cmd":"plugin:)" + bulk + R"(","args":{}})",                   // a shell command not granted
  };
  for (const auto& text : messages) {
    auto answer = ipc.send_text(text, 3001, 60s);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    ASSERT_TRUE(answer->value.is_string());
    EXPECT_LT(answer->value.get<std::string>().size(), 512u);
  }
  // The log line of each refusal is as short: the whole log stays far below one message.
  EXPECT_TRUE(ipc.call("settings_all").ok);
  EXPECT_LT(fs::file_size(app.home() / "quillmor.stdout"), 64u * 1024);
}

TEST(LoopbackRobustness, AClientThatStopsReadingIsClosedInsteadOfQueuedWithoutBound) {
  testing::HeadlessApp app;
  testing::IpcClient stalled(app.port(), app.token());
  testing::IpcClient emitter(app.port(), app.token());
  // Three times the bound the core keeps for one socket, in few calls.
  const int events = 12;
  const std::string payload(4 * 1024 * 1024, 'x');
  for (int i = 0; i < events; ++i) {
    ASSERT_TRUE(emitter.call("plugin:event|emit", {{"event", "test:big"}, {"payload", payload}}, 60s).ok);
    emitter.events().clear();
  }
  // The stalled client reads now: it finds part of the events and then the end of its socket. A
  // closed socket ends the wait at once; the long wait only gives a loaded machine time to deliver
  // four megabytes.
  int received = 0;
  bool closed = false;
  try {
    while (stalled.wait_event("test:big", 30s)) ++received;
  } catch (const std::runtime_error&) {
    closed = true;
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(received, events);
  // The others are served as before, and so is a new socket.
  EXPECT_TRUE(emitter.call("settings_all").ok);
  testing::IpcClient again(app.port(), app.token());
  EXPECT_TRUE(again.call("settings_all").ok);
}

// The peak resident memory of a process, in bytes.
std::size_t peak_memory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

TEST(LoopbackRobustness, OneEmitIsBoundedAndReachesEverySocketWithoutACopyPerSocket) {
  testing::HeadlessApp app;
  testing::IpcClient emitter(app.port(), app.token());
  // A payload past the bound is refused whole.
  auto huge = emitter.call("plugin:event|emit", {{"event", "test:huge"}, {"payload", std::string(9 * 1024 * 1024, 'x')}}, 60s);
  EXPECT_FALSE(huge.ok);
  EXPECT_NE(huge.value.get<std::string>().find("event payload too large"), std::string::npos) << huge.value;

  // Thirty pages that do not read: one event within the bound reaches them all, kept once.
  std::vector<std::unique_ptr<testing::IpcClient>> pages;
  for (int i = 0; i < 30; ++i) pages.push_back(std::make_unique<testing::IpcClient>(app.port(), app.token()));
  EXPECT_TRUE(emitter.call("settings_all").ok);
  const std::size_t before = peak_memory(app.pid());
  const std::size_t payload = 7 * 1024 * 1024;
  ASSERT_TRUE(emitter.call("plugin:event|emit", {{"event", "test:big"}, {"payload", std::string(payload, 'x')}}, 60s).ok);
  EXPECT_TRUE(emitter.call("settings_all").ok);
  EXPECT_LT(peak_memory(app.pid()) - before, 12 * payload);
  ASSERT_TRUE(pages.back()->wait_event("test:big", 60s));
}

std::size_t resident_memory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

TEST(LoopbackRobustness, AnOversizeMessageIsRefusedBeforeItIsBufferedAndLargeOnesAreGivenBack) {
  testing::HeadlessApp app;
  {
    testing::IpcClient warm(app.port(), app.token());
    ASSERT_TRUE(warm.call("settings_all").ok);
  }
  const std::size_t peak_before = peak_memory(app.pid());
  const std::size_t resident_before = resident_memory(app.pid());

  // 48 MiB, sent as many small frames as a browser may: the socket is closed once the frames
  // pass the bound, so the message is never held whole.
  const std::size_t oversize_bytes = 48u * 1024 * 1024;
  const std::string oversize = R"({"id":1,"cmd":"settings_all","args":{"x":")" + std::string(oversize_bytes, 'q') + "\"}}";
  {
    testing::IpcClient sender(app.port(), app.token());
    std::optional<testing::IpcClient::Answer> answer;
    try {
      answer = sender.send_text(oversize, 1, 60s);
    } catch (const std::exception&) {
      // The core closed the socket while the message was still being written.
    }
    EXPECT_FALSE(answer) << "an oversize message was read and answered";
  }
  testing::IpcClient after(app.port(), app.token());
  ASSERT_TRUE(after.call("settings_all").ok);
  EXPECT_LT(peak_memory(app.pid()) - peak_before, oversize_bytes);

  // Large messages within the bound are served, and what they took is given back afterwards.
  const std::string large =
      R"({"id":2,"cmd":"settings_get","args":{"key":"k","x":")" + std::string(16 * 1024 * 1024, 'q') + "\"}}";
  for (int i = 0; i < 3; ++i) {
    auto answer = after.send_text(large, 2, 60s);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok) << answer->value;
  }
  ASSERT_TRUE(after.call("settings_all").ok);
  EXPECT_LT(resident_memory(app.pid()), resident_before + 24u * 1024 * 1024);
}

// Threads of a process asleep in a timed sleep: SQLite's wait for a busy database is one.
int threads_in_timed_sleep(pid_t pid) {
  int sleeping = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream syscall(task.path() / "syscall");
    long number = -1;
    if (syscall >> number && (number == SYS_nanosleep || number == SYS_clock_nanosleep)) ++sleeping;
  }
  return sleeping;
}

// A large call that waits for the database (another program holds it) keeps only its own page
// waiting: the host goes on answering the other pages meanwhile.
TEST(LoopbackRobustness, ALargeCallThatWaitsNeverHoldsTheOtherPages) {
  testing::HeadlessApp app;
  testing::IpcClient other(app.port(), app.token());
  ASSERT_TRUE(other.call("settings_set", {{"key", "k"}, {"value", "v"}}).ok);
  // The fewest seen over a moment, so a thread that happened to nap at the first look is not counted.
  int asleep_before = threads_in_timed_sleep(app.pid());
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(1ms);
    asleep_before = std::min(asleep_before, threads_in_timed_sleep(app.pid()));
  }

  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((app.data_dir() / "didadir.sqlite").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  // Just over the size that is read away from the io thread.
  const std::string large =
      R"({"id":5,"cmd":"settings_set","args":{"key":"k","value":")" + std::string(300 * 1024, 'q') + "\"}}";
  testing::IpcClient sender(app.port(), app.token());
  EXPECT_FALSE(sender.send_text(large, 5, 1ms));
  // The large call is in SQLite's wait for the busy database.
  // SQLite's wait sleeps in short steps and wakes between them, so the count is kept as seen.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  int asleep = threads_in_timed_sleep(app.pid());
  while (asleep <= asleep_before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    asleep = threads_in_timed_sleep(app.pid());
  }
  ASSERT_GT(asleep, asleep_before);

  // The host answers these itself, while the large call still waits.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(other.call("no_such_command", json::object(), 60s).ok);
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  // Had the other page waited for it, the large call would have given up on the busy database.
  auto answer = sender.wait_answer(5, 60s);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok) << answer->value;
  EXPECT_TRUE(other.call("settings_all").ok);
}

// A desktop opener that waits until the test opens its gate, as a file manager that takes its time.
TEST(LoopbackRobustness, WaitingOnTheOpenerNeverHoldsOtherCommands) {
  testing::TempDir home;
  const fs::path gate = home.path() / "gate";
  const fs::path opener_log = home.path() / "opener.log";
  testing::write_text_file(home.path() / "bin" / "xdg-open",
                           "#!/bin/sh\nwhile [ ! -e '" + gate.string() + "' ]; do sleep 0.02; done\n"
                           "printf '%s\\n' \"$@\" >> '" + opener_log.string() + "'\n");
  fs::permissions(home.path() / "bin" / "xdg-open", fs::perms::owner_all);
  testing::write_text_file(home.path() / "shown.png", "png");
  testing::HeadlessApp::Options options;
  options.home = home.path();
  options.env = {{"PATH", (home.path() / "bin").string() + ":/usr/bin:/bin"},
                 {"DBUS_SESSION_BUS_ADDRESS", "\x01unset"},
                 {"XDG_RUNTIME_DIR", "\x01unset"}};
  testing::HeadlessApp app(options);
  testing::IpcClient ipc(app.port(), app.token());

  const std::string shown = (home.path() / "shown.png").string();
  const json calls[] = {
      {{"id", 2001}, {"cmd", "db_backups_reveal"}, {"args", json::object()}},
      {{"id", 2002}, {"cmd", "open_screenshots_dir"}, {"args", json::object()}},
      {{"id", 2003}, {"cmd", "reveal_in_finder"}, {"args", {{"path", shown}}}},
      {{"id", 2004}, {"cmd", "plugin:opener|reveal_item_in_dir"}, {"args", {{"paths", {shown}}}}},
  };
  for (const auto& call : calls) EXPECT_FALSE(ipc.send_text(call.dump(), call["id"].get<long>(), 0ms));

  // Every opener is still waiting, and the core answers all the same.
  EXPECT_TRUE(ipc.call("settings_set", {{"key", "k"}, {"value", "v"}}).ok);
  EXPECT_FALSE(fs::exists(opener_log));

  testing::write_text_file(gate, "");
  for (const auto& call : calls) {
    auto answer = ipc.wait_answer(call["id"].get<long>(), 20s);
    ASSERT_TRUE(answer) << call["cmd"];
    EXPECT_TRUE(answer->ok) << call["cmd"] << ": " << answer->value;
  }
  EXPECT_EQ(ipc.call("db_backups_reveal").value, (app.data_dir() / "backups").string());
}

}  // namespace
}  // namespace quillmor
