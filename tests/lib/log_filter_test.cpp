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

TEST(LogFilter, MostSpecificDirectiveWins) {
  auto f = *Filter::parse("quillmor_didadir_lib=warn,quillmor_didadir_lib::hardware=debug,error");
  EXPECT_TRUE(f.enabled("quillmor_didadir_lib::hardware::session", Level::debug));
  EXPECT_FALSE(f.enabled("quillmor_didadir_lib::db", Level::info));
  EXPECT_FALSE(f.enabled("other", Level::warn));
  EXPECT_TRUE(f.enabled("other", Level::error));
}

}  // namespace
}  // namespace quillmor::log
