#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillmor::shell
