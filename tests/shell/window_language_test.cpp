#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/app.hpp"
#include "shell/window_language.hpp"
#include "support/in_process_app.hpp"

namespace quillmor::shell {
namespace {

TEST(WindowLanguage, IsThePageChoiceElseTheDesktopsAsThePageReadsIt) {
  struct Case {
    std::optional<std::string> chosen;
    std::vector<std::string> desktop;
    std::string locale;
  };
  const std::vector<Case> cases = {
      {"de-DE", {"ja-JP", "ja"}, "de-DE"},
      {"ja-JP", {}, "ja-JP"},
      {"pt-PT", {"pt-BR"}, "pt-PT"},
      // A choice the page does not have (spelt otherwise, or none) leaves the desktop's.
      {"en-us", {"fr-FR", "fr"}, "fr-FR"},
      {"", {"nl-NL"}, "nl-NL"},
      {std::nullopt, {"ja-JP", "ja"}, "ja-JP"},
      // A desktop language the page has only by its language takes the page's variant of it.
      {std::nullopt, {"de-AT", "de"}, "de-DE"},
      {std::nullopt, {"es-MX", "es"}, "es-419"},
      {std::nullopt, {"pt"}, "pt-BR"},
      {std::nullopt, {"en-AU", "en"}, "en-GB"},
      {std::nullopt, {"es-ES"}, "es-ES"},
      // The first desktop language the page knows wins; none known gives English.
      {std::nullopt, {"sr-RS", "sr", "sl-SI"}, "sl-SI"},
      {std::nullopt, {"sr-RS", "sr"}, "en-GB"},
      {std::nullopt, {}, "en-GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_locale(c.chosen, c.desktop), c.locale) << c.chosen.value_or("(none)") << ", " << c.desktop.size();
  }
}

TEST(WindowLanguage, TheChoiceIsReadFromTheSettingThePageStores) {
  testing::InProcessApp core;
  EXPECT_EQ(chosen_page_locale(*core.app()), std::nullopt);
  ASSERT_TRUE(core.call("settings_set", {{"key", "locale"}, {"value", "ja-JP"}}).ok);
  EXPECT_EQ(chosen_page_locale(*core.app()), "ja-JP");
  // Without a database nothing is chosen.
  App bare;
  EXPECT_EQ(chosen_page_locale(bare), std::nullopt);
}

// What the window hears of the core, as its host listens: whether an event may have changed the
// stored choice of language, and what the choice reads once it is heard.
class HeardLanguage {
 public:
  explicit HeardLanguage(std::shared_ptr<App> app) : app_(std::move(app)) {
    id_ = app_->events.subscribe([this](const std::string& name, const std::string& payload) {
      if (!may_change_chosen_locale(name, payload)) return;
      ++told;
      read = chosen_page_locale(*app_).value_or("(none)");
    });
  }
  ~HeardLanguage() { app_->events.unsubscribe(id_); }
  HeardLanguage(const HeardLanguage&) = delete;
  HeardLanguage& operator=(const HeardLanguage&) = delete;

  int told = 0;
  std::string read;

 private:
  std::shared_ptr<App> app_;
  int id_ = 0;
};

TEST(WindowLanguage, EveryStoredChangeOfTheChoiceIsHeardOnceItCanBeRead) {
  testing::InProcessApp core;
  HeardLanguage window(core.app());
  std::string backup;

  struct Step {
    const char* what;
    std::function<bool()> act;
    int told;          // after the step
    const char* read;  // what the window read when it was told last
  };
  auto store = [&](const char* key, const char* value) {
    return [&core, key, value] { return core.call("settings_set", {{"key", key}, {"value", value}}).ok; };
  };
  const std::vector<Step> steps = {
      {"another setting", store("theme", "dark"), 0, ""},
      {"the language", store("locale", "ja-JP"), 1, "ja-JP"},
      {"a key that only begins like it", store("locale.other", "de-DE"), 1, "ja-JP"},
      // A refused write is no change.
      {"a reserved key", [&] { return !core.call("settings_set", {{"key", "_locale"}, {"value", "de-DE"}}).ok; }, 1,
       "ja-JP"},
      {"a backup",
       [&] {
         auto made = core.call("db_backup_create", {{"reason", "manual"}, {"actor", "Ana"}});
         if (made.ok) backup = made.value["file"].get<std::string>();
         return made.ok;
       },
       1, "ja-JP"},
      {"another language", store("locale", "de-DE"), 2, "de-DE"},
      // A restore and a reset replace the whole table: the window reads the language again.
      {"a restore", [&] { return core.call("db_backup_restore", {{"file", backup}, {"actor", "Ana"}}).ok; }, 3, "ja-JP"},
      {"a reset", [&] { return core.call("db_reset", {{"actor", "Ana"}, {"force", true}}).ok; }, 4, "(none)"},
  };
  for (const auto& step : steps) {
    EXPECT_TRUE(step.act()) << step.what;
    EXPECT_EQ(window.told, step.told) << step.what;
    EXPECT_EQ(window.read, step.read) << step.what;
  }
}

TEST(WindowLanguage, OnlyASettingsChangeThatMayTouchTheLanguageMovesIt) {
  struct Case {
    const char* name;
    const char* payload;
    bool moves;
  };
  const Case cases[] = {
      {"settings:changed", R"({"key":"locale","value":"de-DE"})", true},
      {"settings:changed", "{}", true},
      {"settings:changed", R"({"key":"theme","value":"dark"})", false},
      {"settings:changed", R"({"key":"locale.other","value":"de-DE"})", false},
      {"download:saved", R"({"key":"locale","value":"de-DE"})", false},
      {"settings:changed", "not json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(may_change_chosen_locale(c.name, c.payload), c.moves) << c.name << " " << c.payload;
}

}  // namespace
}  // namespace quillmor::shell
