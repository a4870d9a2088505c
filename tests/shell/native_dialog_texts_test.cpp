/*
 * Checks that each page language brings a full set of native dialog texts of its own, using the
 * en-GB set as the yardstick, and that an unknown locale falls back to English.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/native_dialog_texts.hpp"
#include "shell/window_language.hpp"

namespace quillmor::shell {
namespace {

TEST(NativeDialogTexts, EveryPageLanguageHasItsOwnTextsAndOthersGetEnglish) {
  const auto& english = native_dialog_texts("en-GB");
  EXPECT_EQ(english.save_title, "Save File");
  EXPECT_EQ(english.not_saved_title, "Not saved");
  // A language added to or dropped from the page changes this count and stops the test, a prompt
  // to look at the dialog texts too.
  ASSERT_EQ(page_locales().size(), 18u);
  for (auto locale : page_locales()) {
    const auto& texts = native_dialog_texts(locale);
    const std::vector<std::pair<std::string_view, std::string_view>> pairs = {
        {texts.save_title, english.save_title},   {texts.save, english.save},
        {texts.cancel, english.cancel},           {texts.not_saved_title, english.not_saved_title},
        {texts.not_saved, english.not_saved},     {texts.close, english.close},
        {texts.pick_title, english.pick_title},   {texts.open, english.open},
        {texts.quit_title, english.quit_title},   {texts.quit_question, english.quit_question},
        {texts.quit_detail, english.quit_detail}, {texts.keep_roasting, english.keep_roasting},
        {texts.quit_anyway, english.quit_anyway},
    };
    // An empty text fails in any language. A text equal to the English one fails outside the "en-"
    // locales, which catches an entry left untranslated.
    for (const auto& [own, in_english] : pairs) {
      EXPECT_FALSE(own.empty()) << locale;
      // Only the two English variants read as English.
      if (!locale.starts_with("en-")) EXPECT_NE(own, in_english) << locale;
    }
  }
  // Spot checks against literal wording, since the loop would not notice two languages being
  // swapped.
  EXPECT_EQ(native_dialog_texts("de-DE").save_title, "Datei speichern");
  EXPECT_EQ(native_dialog_texts("ja-JP").not_saved_title, "保存されていません");
  EXPECT_EQ(native_dialog_texts("de-DE").pick_title, "Datei auswählen");
  EXPECT_EQ(native_dialog_texts("de-DE").quit_anyway, "Trotzdem beenden");
  EXPECT_EQ(native_dialog_texts("xx-YY").save_title, "Save File");
}

}  // namespace
}  // namespace quillmor::shell
