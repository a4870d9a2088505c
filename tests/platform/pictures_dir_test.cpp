/*
 * Checks which folder is chosen for pictures, and that the program's own folder is made inside it.
 * Each case writes a user-dirs file, a Pictures folder, both or neither into a fresh isolated
 * home, then compares the result.
 */
#include "platform/pictures_dir.hpp"

#include <gtest/gtest.h>

#include "support/isolated_home.hpp"

namespace quillmor::platform {
namespace {
namespace fs = std::filesystem;

TEST(PicturesDir, XdgFolderThenPicturesThenHome) {
  struct Case {
    const char* user_dirs;  // nullptr: no user-dirs file
    bool pictures_exists;
    std::string expected;   // relative to HOME unless absolute
  };
  // A configured folder is returned even if it does not exist, as with Bilder, while Pictures is
  // chosen just when it is there. When a key is repeated, the last line wins.
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, "Bilder"},
      {"# comment\n  XDG_PICTURES_DIR=\"/srv/pics\"\n", true, "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", false, "B"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", true, "Pictures"},  // switched off: the usual folder
      {"XDG_PICTURES_DIR=\"$HOME\"\n", false, ""},
      {"XDG_PICTURES_DIR=relative\n", true, "Pictures"},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", false, ""},
      {nullptr, true, "Pictures"},
      {nullptr, false, ""},
  };
  for (const auto& c : cases) {
    testing::IsolatedHome home;
    if (c.user_dirs) testing::write_text_file(home.root() / "config" / "user-dirs.dirs", c.user_dirs);
    if (c.pictures_exists) fs::create_directories(home.root() / "Pictures");
    auto dir = pictures_dir();
    ASSERT_TRUE(dir);
    // Empty is handled apart because joining an empty path would add a trailing slash and no
    // longer equal the home path.
    const fs::path expected = c.expected.starts_with("/") ? fs::path(c.expected)
                              : c.expected.empty()        ? home.root()
                                                          : home.root() / c.expected;
    EXPECT_EQ(*dir, expected) << (c.user_dirs ? c.user_dirs : "(none)");
  }
}

TEST(PicturesDir, QuillmorFolderIsCreatedOrExplained) {
  testing::IsolatedHome home;
  fs::create_directories(home.root() / "Pictures");
  auto dir = quillmor_pictures_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, home.root() / "Pictures" / "Quillmor");
  EXPECT_TRUE(fs::is_directory(*dir));

  // The configured folder now wins over the existing Pictures, but it is a plain file, so no
  // folder can be created under it.
  testing::write_text_file(home.root() / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/file\"\n");
  testing::write_text_file(home.root() / "file", "not a folder");
  auto failed = quillmor_pictures_dir();
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().display().starts_with("create folder: ")) << failed.error().display();
}

}  // namespace
}  // namespace quillmor::platform
