/*
 * Checks how a folder or an item is shown on the desktop: by a file manager asked over the session
 * bus, or else by running xdg-open. The fixture puts a recording script in place of xdg-open
 * inside an isolated home, and tests read its log to see whether it ran and with what. One test
 * adds a fake file manager on a bus of its own and reads the requests it received.
 */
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
    // The script's folder comes before /usr/bin, so an installed xdg-open is never picked instead.
    home.set_env("PATH", (home.root() / "bin").string() + ":/usr/bin:/bin");
    install(0);
  }
  // Can be called again in mid-test to change the exit status; the log is kept, since the script
  // appends to it. printf repeats its format for each argument, so two arguments would make two
  // lines.
  void install(int status) {
    const fs::path script = home.root() / "bin" / "xdg-open";
    testing::write_text_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log().string() + "'\nexit " +
                                         std::to_string(status) + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  fs::path log() const { return home.root() / "opener.log"; }
  // No log yet means the opener has not run, which reads the same as an empty log.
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
  // Both paths were refused before the opener was started, not after it failed.
  EXPECT_EQ(calls(), "");

  install(3);
  auto failed = show_folder(folder);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), kOpenerFailed);

  // With no xdg-open to be found the opener cannot start at all, which has its own error kind,
  // apart from one that ran and exited with 3.
  home.set_env("PATH", (home.root() / "nowhere").string());
  auto missing = show_folder(folder);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), kOpenerNotStarted);
  EXPECT_NE(missing.error().display().find("os error"), std::string::npos) << missing.error().display();
}

}  // namespace
}  // namespace quillmor::platform

#include "support/fake_file_manager.hpp"

namespace quillmor::platform {
namespace {

TEST_F(FakeOpener, DesktopFileManagerIsAskedFirstOverTheSessionBus) {
  testing::FakeFileManager manager;
  // SetUp removed the bus address, so it must be set again before the first request.
  home.set_env("DBUS_SESSION_BUS_ADDRESS", manager.address());
  const fs::path folder = home.root() / "my shots";
  fs::create_directories(folder);
  testing::write_text_file(folder / "chart #1.png", "png");

  ASSERT_TRUE(show_item(folder / "chart #1.png"));
  ASSERT_TRUE(show_folder(folder));
  auto requests = manager.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "ShowItems");
  // The temporary folder's own name holds no character that needs escaping.
  const std::string folder_uri = "file://" + home.root().string() + "/my%20shots";
  // The item itself is named here, unlike with the opener. The space becomes %20 and # becomes
  // %23, as a bare # would start a URI fragment.
  EXPECT_EQ(requests[0].uris, std::vector<std::string>{folder_uri + "/chart%20%231.png"});
  EXPECT_EQ(requests[1].method, "ShowFolders");
  EXPECT_EQ(requests[1].uris, std::vector<std::string>{folder_uri});
  // The fallback opener was not needed.
  EXPECT_EQ(calls(), "");
}

}  // namespace
}  // namespace quillmor::platform

namespace quillmor::platform {
namespace {

TEST_F(FakeOpener, UnreachableBusFallsBackToTheOpener) {
  // An address is set but no socket exists there, so connecting fails, unlike the tests where no
  // address is set.
  home.set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.root() / "no-bus").string());
  const fs::path folder = home.root() / "shots";
  fs::create_directories(folder);
  ASSERT_TRUE(show_folder(folder));
  EXPECT_EQ(calls(), folder.string() + "\n");
}

}  // namespace
}  // namespace quillmor::platform
