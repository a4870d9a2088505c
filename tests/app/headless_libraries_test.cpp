// The loopback host maps no library that only the window or a rarely used feature needs: each one
// loaded at start costs every start the time to load it and everything it depends on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/headless_program.hpp"

namespace quillmor {
namespace {

std::vector<std::string> mapped_files(pid_t pid) {
  std::vector<std::string> files;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash != std::string::npos) files.push_back(line.substr(slash));
  }
  return files;
}

TEST(HeadlessLibraries, TheLoopbackHostStartsWithoutTheWindowsToolkitOrTheHttpAndMqttClients) {
  testing::HeadlessProgram program;
  ASSERT_TRUE(program.started());
  const auto files = mapped_files(program.pid());
  ASSERT_FALSE(files.empty());
  // The window's toolkit and web view; the HTTP client (polling connectors, the update check) and
  // the MQTT client (MQTT connectors), opened when first used.
  for (const char* library : {"libgtk-3.so", "libwebkit2gtk-", "libjavascriptcoregtk-", "libcurl", "libmosquitto"}) {
    for (const auto& file : files) EXPECT_EQ(file.find(library), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace quillmor
