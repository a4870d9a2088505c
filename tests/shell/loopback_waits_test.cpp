// The real program as `quillmor --headless` while other programs or a server keep it waiting: such
// waits have threads of their own, repeated calls of one kind are bounded, and every other command
// is answered meanwhile. Paths handed to the opener never carry a NUL byte through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/canned_http_server.hpp"
#include "support/headless_app.hpp"
#include "support/isolated_home.hpp"
#include "support/temp_dir.hpp"

namespace quillmor {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// A desktop opener that logs its arguments once the test opens its gate.
struct GatedOpener {
  explicit GatedOpener(const fs::path& home) : gate(home / "gate"), log(home / "opener.log") {
    testing::write_text_file(home / "bin" / "xdg-open",
                             "#!/bin/sh\nwhile [ ! -e '" + gate.string() + "' ]; do sleep 0.02; done\n"
                             "printf '%s\\n' \"$@\" >> '" + log.string() + "'\n");
    fs::permissions(home / "bin" / "xdg-open", fs::perms::owner_all);
  }
  fs::path gate;
  fs::path log;
};

testing::HeadlessApp::Options opener_options(const fs::path& home) {
  testing::HeadlessApp::Options options;
  options.home = home;
  options.env = {{"PATH", (home / "bin").string() + ":/usr/bin:/bin"},
                 {"DBUS_SESSION_BUS_ADDRESS", "\x01unset"},
                 {"XDG_RUNTIME_DIR", "\x01unset"}};
  return options;
}

TEST(LoopbackWaits, OpenerCallsAreBoundedAndNeverHoldTheCommandsThatShareTheBlockingPool) {
  testing::TempDir home;
  GatedOpener opener(home.path());
  testing::write_text_file(home.path() / "shown.png", "png");
  testing::HeadlessApp app(opener_options(home.path()));
  testing::IpcClient ipc(app.port(), app.token());

  const std::string shown = (home.path() / "shown.png").string();
  const long first_id = 5000;
  const int calls = 16;
  for (int i = 0; i < calls; ++i) {
    const json call = i % 2 == 0 ? json{{"id", first_id + i}, {"cmd", "reveal_in_finder"}, {"args", {{"path", shown}}}}
                                 : json{{"id", first_id + i}, {"cmd", "open_screenshots_dir"}, {"args", json::object()}};
    (void)ipc.send_text(call.dump(), first_id + i, 0ms);
  }
  // While the openers wait, the commands that wait on the credential store or a device still answer.
  auto secret = ipc.call("plugin:secrets|get", {{"key", "cloud.token"}}, 20s);
  EXPECT_TRUE(secret.ok || secret.value.is_string());
  EXPECT_TRUE(ipc.call("connection_stop", json::object(), 20s).ok);
  EXPECT_FALSE(fs::exists(opener.log));

  // Past its bound, one more opener call is refused at once instead of queued.
  std::vector<long> taken;
  for (int i = 0; i < calls; ++i) {
    if (auto answer = ipc.wait_answer(first_id + i, 0ms)) {
      EXPECT_FALSE(answer->ok);
      EXPECT_EQ(answer->value, "the file manager is still busy with earlier requests");
    } else {
      taken.push_back(first_id + i);
    }
  }
  EXPECT_GT(taken.size(), 0u);
  EXPECT_LT(taken.size(), static_cast<std::size_t>(calls));

  testing::write_text_file(opener.gate, "");
  for (long id : taken) {
    auto answer = ipc.wait_answer(id, 20s);
    ASSERT_TRUE(answer) << id;
    EXPECT_TRUE(answer->ok) << id << ": " << answer->value;
  }
  // Once the desktop has caught up, opener calls are taken again.
  EXPECT_TRUE(ipc.call("reveal_in_finder", {{"path", shown}}, 20s).ok);
}

TEST(LoopbackWaits, APathWithANulByteIsRefusedAndNothingOpensTheFile) {
  testing::TempDir home;
  GatedOpener opener(home.path());
  testing::write_text_file(opener.gate, "");
  const fs::path folder = home.path() / "shots";
  testing::write_text_file(folder / "shown.png", "png");
  testing::HeadlessApp app(opener_options(home.path()));
  testing::IpcClient ipc(app.port(), app.token());

  const std::string file = (folder / "shown.png").string();
  const std::string with_nul = file + std::string(1, '\0') + "/x";
  auto reveal = ipc.call("reveal_in_finder", {{"path", with_nul}}, 20s);
  EXPECT_FALSE(reveal.ok);
  EXPECT_EQ(reveal.value, "could not reveal the file");
  auto plugin = ipc.call("plugin:opener|reveal_item_in_dir", {{"paths", {with_nul}}}, 20s);
  EXPECT_FALSE(plugin.ok);
  EXPECT_FALSE(fs::exists(opener.log));

  // The same file without the NUL is shown in its folder, never opened itself.
  EXPECT_TRUE(ipc.call("reveal_in_finder", {{"path", file}}, 20s).ok);
  EXPECT_EQ(testing::read_text_file(opener.log), folder.string() + "\n");
}

TEST(LoopbackWaits, UpdateChecksAgainstAServerThatNeverAnswersHoldNoWorker) {
  // Every request of the update check goes through this proxy, which accepts and never answers.
  testing::CannedHttpServer silent;
  silent.go_silent();
  testing::HeadlessApp::Options options;
  const std::string proxy = "http://127.0.0.1:" + std::to_string(silent.port());
  options.env = {{"https_proxy", proxy}, {"HTTPS_PROXY", proxy}, {"no_proxy", "\x01unset"}, {"NO_PROXY", "\x01unset"}};
  testing::HeadlessApp app(options);
  testing::IpcClient ipc(app.port(), app.token());

  const long first_id = 6000;
  const int checks = 6;
  for (int i = 0; i < checks; ++i) {
    (void)ipc.send_text(json{{"id", first_id + i}, {"cmd", "check_for_update"}, {"args", json::object()}}.dump(),
                        first_id + i, 0ms);
  }
  // Asynchronous commands are answered while the checks still wait on the server.
  EXPECT_TRUE(ipc.call("hardware_presets", json::object(), 20s).ok);
  EXPECT_TRUE(ipc.call("discovery_snapshot", json::object(), 20s).ok);
  int waiting = 0;
  for (int i = 0; i < checks; ++i) {
    auto answer = ipc.wait_answer(first_id + i, 0ms);
    if (!answer) {
      ++waiting;
      continue;
    }
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "an update check is already running");
  }
  // Only a bounded few wait on the server; the rest were refused at once.
  EXPECT_GE(waiting, 1);
  EXPECT_LE(waiting, 2);
}

}  // namespace
}  // namespace quillmor
