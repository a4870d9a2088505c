#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/app.hpp"
#include "shell/native_dialog_texts.hpp"
#include "support/in_process_app.hpp"

namespace quillmor::shell {
namespace {

TEST(NativeDialogTexts, TheLanguageIsThePageChoiceElseTheDesktopsAsThePageReadsIt) {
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
    EXPECT_EQ(dialog_locale(c.chosen, c.desktop), c.locale) << c.chosen.value_or("(none)") << ", " << c.desktop.size();
  }
}

TEST(NativeDialogTexts, EveryPageLanguageHasItsOwnTextsAndOthersGetEnglish) {
  const auto& english = native_dialog_texts("en-GB");
  EXPECT_EQ(english.save_title, "Save File");
  EXPECT_EQ(english.not_saved_title, "Not saved");
  ASSERT_EQ(page_locales().size(), 18u);
  for (auto locale : page_locales()) {
    const auto& texts = native_dialog_texts(locale);
    const std::vector<std::pair<std::string_view, std::string_view>> pairs = {
        {texts.save_title, english.save_title},   {texts.save, english.save},
        {texts.cancel, english.cancel},           {texts.not_saved_title, english.not_saved_title},
        {texts.not_saved, english.not_saved},     {texts.close, english.close},
        {texts.pick_title, english.pick_title},   {texts.open, english.open},
    };
    for (const auto& [own, in_english] : pairs) {
      EXPECT_FALSE(own.empty()) << locale;
      // Only the two English variants read as English.
      if (!locale.starts_with("en-")) EXPECT_NE(own, in_english) << locale;
    }
  }
  EXPECT_EQ(native_dialog_texts("de-DE").save_title, "Datei speichern");
  EXPECT_EQ(native_dialog_texts("ja-JP").not_saved_title, "保存されていません");
  EXPECT_EQ(native_dialog_texts("de-DE").pick_title, "Datei auswählen");
  EXPECT_EQ(native_dialog_texts("xx-YY").save_title, "Save File");
}

TEST(NativeDialogTexts, TheChoiceIsReadFromTheSettingThePageStores) {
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
