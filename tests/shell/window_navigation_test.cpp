#include <gtest/gtest.h>

#include <string>

#include "shell/window_navigation.hpp"

namespace quillmor::shell {
namespace {

struct NavigationCase {
  std::string uri;
  NavigationTarget expected;
};

// The window shows only the application's page; the files the page itself made are saved; every
// other address (another origin's blob, data: and file: addresses, look-alike hosts) stays out.
TEST(WindowNavigation, OnlyThePagesOwnFilesAreDownloadedAndNothingElseLeavesTheApp) {
  const NavigationCase cases[] = {
      {"quillmor://app/index.html", NavigationTarget::own_page},
      {"quillmor://app", NavigationTarget::own_page},
      {"about:blank", NavigationTarget::own_page},
      {"blob:quillmor://app/6f1c2b3a-0d4e-4f5a-9b8c-7d6e5f4a3b2c", NavigationTarget::own_download},
      {"blob:quillmor://app.example/6f1c2b3a", NavigationTarget::elsewhere},
      {"blob:quillmor://apple/6f1c2b3a", NavigationTarget::elsewhere},
      {"blob:https://example.com/6f1c2b3a", NavigationTarget::elsewhere},
      {"blob:null/6f1c2b3a", NavigationTarget::elsewhere},
      {"blob:", NavigationTarget::elsewhere},
      {"data:application/json,{}", NavigationTarget::elsewhere},
      {"data:text/html,<script>alert(1)</script>", NavigationTarget::elsewhere},
      {"file:///etc/passwd", NavigationTarget::elsewhere},
      {"https://quillmor.example/", NavigationTarget::elsewhere},
      {"quillmor://application/index.html", NavigationTarget::elsewhere},
      {"xblob:quillmor://app/6f1c2b3a", NavigationTarget::elsewhere},
      {"", NavigationTarget::elsewhere},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_navigation(c.uri), c.expected) << c.uri;
  }
}

}  // namespace
}  // namespace quillmor::shell
