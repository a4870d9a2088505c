/*
 * Checks which log messages a filter lets through, given a target (a module path) and a level. A
 * filter comes from the built-in default or from parsing comma-separated directives, and is then
 * asked about target and level pairs. A directive may be a bare level, a bare target or
 * target=level.
 */
#include <gtest/gtest.h>

#include "lib/log_filter.hpp"

namespace quillmor::log {
namespace {

TEST(LogFilter, DefaultLetsOwnInfoAndOthersWarn) {
  auto f = Filter::default_filter();
  EXPECT_TRUE(f.enabled("quillmor_didadir_lib::db", Level::info));
  EXPECT_TRUE(f.enabled("quillmor_didadir_lib", Level::info));
  EXPECT_FALSE(f.enabled("quillmor_didadir_lib::db", Level::debug));
  EXPECT_FALSE(f.enabled("hyper", Level::info));
  EXPECT_TRUE(f.enabled("hyper", Level::warn));
  // A target covers the module paths below it, not names that merely start the same.
  EXPECT_FALSE(f.enabled("quillmor_didadir_library", Level::info));
}

// One bad directive spoils the whole text: "info,a b=debug" is refused although "info" alone would
// parse. Empty text is valid.
TEST(LogFilter, ParsesDirectivesOrRefusesTheWholeText) {
  struct Case {
    const char* text;
    bool parses;
  };
  const Case cases[] = {
      {"debug", true},
      {"quillmor_didadir_lib::hardware=debug,warn", true},
      {"quillmor_didadir_lib=INFO", true},
      {"some_crate", true},
      {"", true},
      {"a=loud", false},
      {"=info", false},
      {"info,a b=debug", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Filter::parse(c.text).has_value(), c.parses) << c.text;
}

// For hardware::session all three directives apply, and the longest target, with debug, decides.
// db falls under the shorter one, so warn shuts out info; "other" is left with the bare error
// level.
TEST(LogFilter, MostSpecificDirectiveWins) {
  auto f = *Filter::parse("quillmor_didadir_lib=warn,quillmor_didadir_lib::hardware=debug,error");
  EXPECT_TRUE(f.enabled("quillmor_didadir_lib::hardware::session", Level::debug));
  EXPECT_FALSE(f.enabled("quillmor_didadir_lib::db", Level::info));
  EXPECT_FALSE(f.enabled("other", Level::warn));
  EXPECT_TRUE(f.enabled("other", Level::error));
}

// The window hands its filter to the web content process as text: read back, it decides the same.
TEST(LogFilter, TextParsesBackToTheSameFilter) {
  const char* filters[] = {"", "debug", "quillmor_didadir_lib=info,warn", "some_crate",
                           "off,quillmor_didadir_lib::db=trace", "Gtk=ERROR,quillmor_didadir_lib::shell=off,info"};
  const char* targets[] = {"quillmor_didadir_lib", "quillmor_didadir_lib::db", "quillmor_didadir_lib::shell::x",
                           "some_crate", "Gtk", "other"};
  for (const char* text : filters) {
    auto original = *Filter::parse(text);
    auto again = Filter::parse(original.text());
    ASSERT_TRUE(again.has_value()) << text << " -> " << original.text();
    for (const char* target : targets) {
      for (auto level : {Level::trace, Level::debug, Level::info, Level::warn, Level::error}) {
        // Decisions are compared, not texts, since the written form may differ from the input, as
        // with "ERROR". Each filter is asked 30 questions: six targets at five levels.
        EXPECT_EQ(again->enabled(target, level), original.enabled(target, level))
            << text << " -> " << original.text() << " at " << target << " " << level_name(level);
      }
    }
  }
}

}  // namespace
}  // namespace quillmor::log
