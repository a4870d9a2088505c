#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/folder_search.hpp"
#include "support/headless_app.hpp"
#include "support/temp_dir.hpp"

namespace quillmor::testing {
namespace {

// The real program where no Secret Service can be reached: every operation answers an error that
// says so, and the token it was handed ends up nowhere, neither in the data folder nor in the output.
TEST(SecretsWithoutService, OperationsFailPlainlyAndTheTokenIsKeptNowhere) {
  struct Case {
    const char* situation;
    std::map<std::string, std::string> env;
    std::string cause;
  };
  TempDir scratch;
  const Case cases[] = {
      {"bus address naming a missing socket",
       {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (scratch.path() / "no-such-bus").string()}},
       ""},
      {"no session bus at all", {{"DBUS_SESSION_BUS_ADDRESS", "\x01unset"}, {"XDG_RUNTIME_DIR", "\x01unset"}},
       ": there is no session bus"},
  };
  const std::string token = "tok-8c41d7e0b95f-never-in-the-clear";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    TempDir home;
    {
      HeadlessApp app({.env = c.env, .home = home.path()});
      IpcClient ipc(app.port(), app.token());
      const std::string unavailable = ": no Secret Service is available (no desktop keyring)";
      auto set = ipc.call("plugin:secrets|set", {{"key", "cloud.token"}, {"value", token}});
      ASSERT_FALSE(set.ok) << set.value.dump();
      const std::string text = set.value.get<std::string>();
      EXPECT_EQ(text.rfind("cannot save the secret \"cloud.token\"" + unavailable + c.cause, 0), 0u) << text;

      auto get = ipc.call("plugin:secrets|get", {{"key", "cloud.token"}});
      ASSERT_FALSE(get.ok) << get.value.dump();
      EXPECT_EQ(get.value.get<std::string>().rfind("cannot read the secret \"cloud.token\"" + unavailable, 0), 0u);
      auto removed = ipc.call("plugin:secrets|delete", {{"key", "cloud.token"}});
      ASSERT_FALSE(removed.ok) << removed.value.dump();
      EXPECT_EQ(removed.value.get<std::string>().rfind("cannot delete the secret \"cloud.token\"" + unavailable, 0), 0u);
      ASSERT_TRUE(std::filesystem::exists(app.data_dir())) << "nothing to search";
    }
    // The program has ended: its database, journals and output are all on disk now.
    EXPECT_EQ(files_containing(home.path(), token), std::vector<std::filesystem::path>{});
  }
}

}  // namespace
}  // namespace quillmor::testing
