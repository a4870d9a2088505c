#include <gtest/gtest.h>

#include <string>

#include "shell/host_window.hpp"
#include "shell/window_language.hpp"
#include "support/in_process_app.hpp"

namespace quillmor::commands {
namespace {

// A window told the page chose a language reads the choice, as the window host does.
class LanguageWindow : public shell::HostWindow {
 public:
  explicit LanguageWindow(std::shared_ptr<App> app) : app_(std::move(app)) {}
  Status print() override { return {}; }
  Result<std::vector<std::uint8_t>> snapshot_png() override { return std::vector<std::uint8_t>{}; }
  void page_language_chosen() override {
    ++told;
    read = shell::chosen_page_locale(*app_).value_or("(none)");
  }
  int told = 0;
  std::string read;

 private:
  std::shared_ptr<App> app_;
};

TEST(SettingsCommands, StoringTheLocaleTellsTheWindowAfterTheWriteAndNothingElseDoes) {
  testing::InProcessApp core;
  auto window = std::make_shared<LanguageWindow>(core.app());
  core.calls_from(window);

  struct Case {
    const char* key;
    const char* value;
    bool ok;
    int told;          // after the call
    const char* read;  // what the window read when it was told last
  };
  const Case cases[] = {
      {"theme", "dark", true, 0, ""},
      // Told once the choice is stored, so the window reads the new one.
      {"locale", "ja-JP", true, 1, "ja-JP"},
      {"locale.other", "de-DE", true, 1, "ja-JP"},
      // A key the page may not write is refused, and the window hears nothing of it.
      {"_locale", "de-DE", false, 1, "ja-JP"},
      {"locale", "de-DE", true, 2, "de-DE"},
  };
  for (const auto& c : cases) {
    auto answer = core.call("settings_set", {{"key", c.key}, {"value", c.value}});
    EXPECT_EQ(answer.ok, c.ok) << c.key << ": " << answer.error();
    EXPECT_EQ(window->told, c.told) << c.key;
    EXPECT_EQ(window->read, c.read) << c.key;
  }

  // Calls from no window (the loopback host's) store the setting all the same.
  testing::InProcessApp windowless;
  EXPECT_TRUE(windowless.call("settings_set", {{"key", "locale"}, {"value", "fi-FI"}}).ok);
}

}  // namespace
}  // namespace quillmor::commands
