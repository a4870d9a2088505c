#include "platform/file_manager.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/isolated_home.hpp"

namespace quillmor::platform {
namespace {
namespace fs = std::filesystem;

// A stand-in "xdg-open" first on the search path that records its arguments and exits with the
// given status; no session bus, so the D-Bus file manager is not asked.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    home.unset_env("DBUS_SESSION_BUS_ADDRESS");
    home.unset_env("XDG_RUNTIME_DIR");
    home.set_env("PATH", (home.root() / "bin").string() + ":/usr/bin:/bin");
    install(0);
  }
  void install(int status) {
    const fs::path script = home.root() / "bin" / "xdg-open";
    testing::write_text_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log().string() + "'\nexit " +
                                         std::to_string(status) + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  fs::path log() const { return home.root() / "opener.log"; }
  std::string calls() const { return fs::exists(log()) ? testing::read_text_file(log()) : ""; }

  testing::IsolatedHome home;
};

TEST_F(FakeOpener, FolderIsOpenedAndAnItemShowsItsFolder) {
  const fs::path folder = home.root() / "shots";
  fs::create_directories(folder);
  testing::write_text_file(folder / "a b.png", "png");
  ASSERT_TRUE(show_folder(folder));
  ASSERT_TRUE(show_item(folder / "a b.png"));
  // The item itself never reaches the opener, only its folder.
  EXPECT_EQ(calls(), folder.string() + "\n" + folder.string() + "\n");
}

TEST_F(FakeOpener, FailuresAreClassified) {
  const fs::path folder = home.root() / "shots";
  fs::create_directories(folder);

  for (const fs::path& bad : {fs::path("relative/file.png"), folder / "missing.png"}) {
    auto s = show_item(bad);
    ASSERT_FALSE(s) << bad;
    EXPECT_EQ(s.error().kind(), kOpenerFailed);
  }
  EXPECT_EQ(calls(), "");

  install(3);
  auto failed = show_folder(folder);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), kOpenerFailed);

  home.set_env("PATH", (home.root() / "nowhere").string());
  auto missing = show_folder(folder);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), kOpenerNotStarted);
  EXPECT_NE(missing.error().display().find("os error"), std::string::npos) << missing.error().display();
}

}  // namespace
}  // namespace quillmor::platform
