// Runs inside tests/support/with_secret_service.sh: a private session bus with a real, unlocked
// gnome-keyring on it, which the program under test and secret-tool both talk to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "support/command_output.hpp"
#include "support/folder_search.hpp"
#include "support/headless_app.hpp"
#include "support/temp_dir.hpp"

namespace quillmor::testing {
namespace {

// Four numbers drawn from std::random_device follow the prefix as decimal digits with no
// separator: 12, 7, 90 and 3 after "cloud-" would give "cloud-127903". Fresh values keep an item
// left by an earlier run from passing for this one's.
std::string random_token(const std::string& prefix) {
  std::random_device device;
  std::string token = prefix;
  for (int i = 0; i < 4; ++i) token += std::to_string(device());
  return token;
}

// The schema attribute tells our item from the other program's, which carries the same key; a
// lookup by key alone could match either.
constexpr const char* kOurItem = "secret-tool lookup xdg:schema io.Quillmor.Ruzazoz.Secret key cloud.token";

TEST(SecretServiceKeyring, TokensLiveInTheKeyringAcrossRestartsAndNowhereElse) {
  const std::string cloud_token = random_token("cloud-");
  const std::string device_token = random_token("device-");
  const std::string profile_key = "hardware.authToken:3a7e0c52-profile";
  TempDir home;
  auto expect_tokens_nowhere_in_home = [&] {
    EXPECT_EQ(files_containing(home.path(), cloud_token), std::vector<std::filesystem::path>{});
    EXPECT_EQ(files_containing(home.path(), device_token), std::vector<std::filesystem::path>{});
  };

  // Another program's item under the same attribute: not ours to read or delete.
  ASSERT_EQ(std::system("printf %s other-program | secret-tool store --label='Other program' key cloud.token"), 0);

  {
    // Each app lives in its own block, so it is destroyed before the home folder is searched and
    // before the next app starts on that same folder.
    HeadlessApp app({.home = home.path()});
    IpcClient ipc(app.port(), app.token());
    // Null here, although an item with this key attribute already exists, shows that the program
    // does not match on the key alone.
    auto before = ipc.call("plugin:secrets|get", {{"key", "cloud.token"}});
    ASSERT_TRUE(before.ok) << before.value.dump();
    EXPECT_TRUE(before.value.is_null()) << before.value.dump();

    for (const auto& [key, secret] : {std::pair{std::string("cloud.token"), cloud_token}, {profile_key, device_token}}) {
      auto saved = ipc.call("plugin:secrets|set", {{"key", key}, {"value", secret}});
      ASSERT_TRUE(saved.ok) << saved.value.dump();
      EXPECT_TRUE(saved.value.is_null());
    }
    auto read = ipc.call("plugin:secrets|get", {{"key", "cloud.token"}});
    ASSERT_TRUE(read.ok) << read.value.dump();
    EXPECT_EQ(read.value, cloud_token);
    // Searching a folder that was never made would also find nothing, so the data folder must
    // exist for the searches to mean anything.
    ASSERT_TRUE(std::filesystem::exists(app.data_dir())) << "nothing to search";
  }
  expect_tokens_nowhere_in_home();

  {
    HeadlessApp app({.home = home.path()});
    IpcClient ipc(app.port(), app.token());
    EXPECT_EQ(ipc.call("plugin:secrets|get", {{"key", "cloud.token"}}).value, cloud_token);
    EXPECT_EQ(ipc.call("plugin:secrets|get", {{"key", profile_key}}).value, device_token);
  }
  expect_tokens_nowhere_in_home();

  // The items as the desktop's own tools see them: our schema, our label, the secret itself.
  EXPECT_EQ(run_command_line(kOurItem).out, cloud_token);
  // The key goes to the shell unquoted, which works because it holds no spaces or shell
  // characters. Just one item carries it, so the schema can be left out.
  EXPECT_EQ(run_command_line("secret-tool lookup key " + profile_key).out, device_token);
  // Joining stderr to stdout lets the label be found whichever stream the tool prints it on.
  const auto listed = run_command_line("secret-tool search --all xdg:schema io.Quillmor.Ruzazoz.Secret key cloud.token 2>&1");
  EXPECT_NE(listed.out.find("label = Quillmor Ruzazoz: cloud.token"), std::string::npos) << listed.out;

  {
    HeadlessApp app({.home = home.path()});
    IpcClient ipc(app.port(), app.token());
    auto deleted = ipc.call("plugin:secrets|delete", {{"key", "cloud.token"}});
    ASSERT_TRUE(deleted.ok) << deleted.value.dump();
    EXPECT_TRUE(deleted.value.is_null());
    auto after = ipc.call("plugin:secrets|get", {{"key", "cloud.token"}});
    ASSERT_TRUE(after.ok) << after.value.dump();
    EXPECT_TRUE(after.value.is_null()) << after.value.dump();
    EXPECT_EQ(ipc.call("plugin:secrets|get", {{"key", profile_key}}).value, device_token);
  }
  expect_tokens_nowhere_in_home();

  const auto gone = run_command_line(std::string(kOurItem) + " 2>/dev/null");
  EXPECT_NE(gone.status, 0);
  EXPECT_EQ(gone.out, "");
  // With our item gone, the key alone can match just the item stored at the start, so its value
  // shows that the delete spared it.
  EXPECT_EQ(run_command_line("secret-tool lookup key cloud.token").out, "other-program");
}

}  // namespace
}  // namespace quillmor::testing
