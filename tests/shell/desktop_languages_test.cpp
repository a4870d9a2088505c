/*
 * Checks that the desktop's locale names turn into language tags in order of preference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop_languages.hpp"

namespace quillmor::shell {
namespace {

TEST(DesktopLanguages, LocaleNamesBecomeLanguageTagsInTheirOrder) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> tags;
  };
  // Encoding and modifier are dropped and repeats keep their first place, so "de_DE.UTF-8" and
  // "de_DE" give one "de-DE". C and POSIX name no language and vanish.
  const std::vector<Case> cases = {
      {{"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de-DE", "de"}},
      {{"ja_JP.eucJP", "ja_JP", "ja.eucJP", "ja", "C"}, {"ja-JP", "ja"}},
      {{"sr_RS@latin", "sr_RS", "sr", "C"}, {"sr-RS", "sr"}},
      {{"pt_BR", "pt", "en_GB", "en", "C"}, {"pt-BR", "pt", "en-GB", "en"}},
      {{"C.UTF-8", "C"}, {}},
      {{"POSIX"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(language_tags(c.names), c.tags) << c.names.size();
}

}  // namespace
}  // namespace quillmor::shell
