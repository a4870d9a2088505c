/*
 * Builds a throwaway device folder for each case and checks that has_render_node reports true just
 * when the folder holds a renderD entry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/render_node.hpp"
#include "support/temp_dir.hpp"

namespace quillmor::shell {
namespace {

namespace fs = std::filesystem;

TEST(RenderNode, FoundOnlyWhereTheDisplayDevicesHoldOne) {
  struct Case {
    const char* what;
    bool folder_exists;
    std::vector<std::string> devices;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"a GPU with a display", true, {"card0", "renderD128"}, true},
      {"a render-only GPU", true, {"renderD129"}, true},
      {"a display controller without rendering", true, {"card0"}, false},
      {"an empty folder", true, {}, false},
      {"no display devices at all", false, {}, false},
  };
  for (const auto& c : cases) {
    testing::TempDir root;
    const fs::path dri = root.path() / "dri";
    // When the folder is to be missing, the path is still passed on: the answer must be false, not
    // an exception.
    if (c.folder_exists) fs::create_directories(dri);
    // Ordinary one-byte files suffice, so no real device is needed.
    for (const auto& device : c.devices) std::ofstream(dri / device).put('\0');
    EXPECT_EQ(has_render_node(dri), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quillmor::shell
