#include "commands/desktop.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app/command_registry.hpp"
#include "db/database.hpp"
#include "lib/app.hpp"
#include "lib/clock.hpp"
#include "lib/dispatcher.hpp"
#include "shell/host_window.hpp"
#include "support/isolated_home.hpp"

namespace quillmor::commands {
namespace {
namespace fs = std::filesystem;

class FakeWindow : public shell::HostWindow {
 public:
  Status print() override {
    ++prints;
    if (print_error) return Error(*print_error);
    return {};
  }
  Result<std::vector<std::uint8_t>> snapshot_png() override {
    if (snapshot_error) return Error(*snapshot_error);
    return png;
  }
  int prints = 0;
  std::optional<std::string> print_error;
  std::optional<std::string> snapshot_error;
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
};

struct Answer {
  bool ok;
  Json value;
};

// Dispatches one call the way a host does, with the window that made it (or none).
Answer dispatch(const std::string& name, Json args, std::shared_ptr<shell::HostWindow> window = nullptr) {
  static auto app = [] {
    auto a = std::make_shared<App>();
    register_all_commands(a->commands);
    return a;
  }();
  std::promise<Answer> promise;
  auto future = promise.get_future();
  Call call;
  call.name = name;
  call.args = std::move(args);
  call.app = app;
  call.window = std::move(window);
  call.responder = Responder([&](bool ok, std::string text) { promise.set_value({ok, Json::parse(text)}); });
  EXPECT_TRUE(invoke_dispatch(std::move(call))) << name;
  return future.get();
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home.root() / "Pictures");
    home.unset_env("DBUS_SESSION_BUS_ADDRESS");
    home.unset_env("XDG_RUNTIME_DIR");
    home.set_env("PATH", (home.root() / "bin").string() + ":/usr/bin:/bin");
    const fs::path opener = home.root() / "bin" / "xdg-open";
    testing::write_text_file(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opener_log().string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
  }
  fs::path shots() const { return home.root() / "Pictures" / "Quillmor"; }
  fs::path opener_log() const { return home.root() / "opener.log"; }

  testing::IsolatedHome home;
};

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  const std::string text = testing::read_text_file(path);
  return {text.begin(), text.end()};
}

TEST_F(Desktop, ScreenshotOfTheWindowNeverReplacesAnEarlierOne) {
  auto window = std::make_shared<FakeWindow>();
  // Captures already taken in this second and the next: the new one must keep both.
  const auto secs = now_ms() / 1000;
  for (auto s : {secs, secs + 1}) {
    testing::write_text_file(shots() / ("quillmor-screenshot-" + std::to_string(s) + ".png"), "first");
  }
  auto answer = dispatch("capture_screenshot", Json::object(), window);
  ASSERT_TRUE(answer.ok) << answer.value;
  const fs::path path = answer.value.get<std::string>();
  EXPECT_EQ(path.parent_path(), shots());
  EXPECT_TRUE(path.filename().string().starts_with("quillmor-screenshot-")) << path;
  EXPECT_TRUE(path.filename().string().ends_with("-2.png")) << path;
  EXPECT_EQ(file_bytes(path), window->png);
  for (auto s : {secs, secs + 1}) {
    EXPECT_EQ(testing::read_text_file(shots() / ("quillmor-screenshot-" + std::to_string(s) + ".png")), "first");
  }
}

TEST_F(Desktop, ScreenshotFailuresAreExplained) {
  auto none = dispatch("capture_screenshot", Json::object());
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.value, "main window not found");

  auto window = std::make_shared<FakeWindow>();
  window->snapshot_error = "the web view is not ready";
  auto failed = dispatch("capture_screenshot", Json::object(), window);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, "screenshot failed: the web view is not ready");
  EXPECT_TRUE(!fs::exists(shots()) || fs::is_empty(shots()));
}

TEST_F(Desktop, PermissionIsAlwaysGranted) {
  for (bool prompt : {false, true}) {
    auto answer = dispatch("screenshot_permission", {{"prompt", prompt}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, true);
  }
  EXPECT_FALSE(dispatch("screenshot_permission", Json::object()).ok);
}

TEST_F(Desktop, ChartImageIsWrittenAsReceived) {
  auto empty = dispatch("save_chart_png", {{"bytes", Json::array()}});
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.value, "empty chart image");
  EXPECT_FALSE(fs::exists(shots()));  // the folder is not even touched

  EXPECT_FALSE(dispatch("save_chart_png", {{"bytes", {1, 256}}}).ok);
  EXPECT_FALSE(dispatch("save_chart_png", {{"bytes", {1, -1}}}).ok);
  EXPECT_FALSE(dispatch("save_chart_png", {{"bytes", "AAEC"}}).ok);

  auto saved = dispatch("save_chart_png", {{"bytes", {0, 1, 255, 10}}});
  ASSERT_TRUE(saved.ok) << saved.value;
  const fs::path path = saved.value.get<std::string>();
  EXPECT_EQ(path.parent_path(), shots());
  EXPECT_TRUE(path.filename().string().starts_with("quillmor-chart-"));
  EXPECT_EQ(file_bytes(path), (std::vector<std::uint8_t>{0, 1, 255, 10}));
}

TEST_F(Desktop, FolderAndRevealGoThroughTheFileManager) {
  auto opened = dispatch("open_screenshots_dir", Json::object());
  ASSERT_TRUE(opened.ok) << opened.value;
  EXPECT_EQ(opened.value, shots().string());

  testing::write_text_file(shots() / "run-me.sh", "#!/bin/sh\ntouch '" + (home.root() / "ran").string() + "'\n");
  fs::permissions(shots() / "run-me.sh", fs::perms::owner_all);
  auto revealed = dispatch("reveal_in_finder", {{"path", (shots() / "run-me.sh").string()}});
  ASSERT_TRUE(revealed.ok) << revealed.value;
  EXPECT_TRUE(revealed.value.is_null());
  EXPECT_FALSE(fs::exists(home.root() / "ran"));
  EXPECT_EQ(testing::read_text_file(opener_log()), shots().string() + "\n" + shots().string() + "\n");

  for (const std::string bad : {"relative.png", "/nowhere/at/all.png"}) {
    auto refused = dispatch("reveal_in_finder", {{"path", bad}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "could not reveal the file");
  }

  home.set_env("PATH", (home.root() / "nowhere").string());
  auto no_opener = dispatch("open_screenshots_dir", Json::object());
  EXPECT_FALSE(no_opener.ok);
  EXPECT_TRUE(no_opener.value.get<std::string>().starts_with("open failed to run: ")) << no_opener.value;
}

TEST_F(Desktop, PrintNeedsTheWindow) {
  auto none = dispatch("print_page", Json::object());
  EXPECT_FALSE(none.ok);
  auto window = std::make_shared<FakeWindow>();
  auto printed = dispatch("print_page", Json::object(), window);
  EXPECT_TRUE(printed.ok);
  EXPECT_TRUE(printed.value.is_null());
  EXPECT_EQ(window->prints, 1);
  window->print_error = "printing was cancelled";
  auto failed = dispatch("print_page", Json::object(), window);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, "printing was cancelled");
}

TEST_F(Desktop, PicturesFolderThatCannotBeMadeIsReported) {
  testing::write_text_file(home.root() / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"/proc/no-such\"\n");
  auto failed = dispatch("save_chart_png", {{"bytes", {1}}});
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.value.get<std::string>().starts_with("create folder: ")) << failed.value;
}

}  // namespace
}  // namespace quillmor::commands
