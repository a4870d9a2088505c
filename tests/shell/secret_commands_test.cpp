/*
 * Drives the secret commands through route_call, the way a page's call arrives, with an in-memory
 * store in place of the system's. Each call carries a responder that fulfils a promise, and the
 * test waits on the matching future, so it does not matter which thread answers. Beyond plain
 * storing and reading, the tests cover what must be refused before the store is touched, how its
 * failures are reported, and that a waiting store does not hold up the caller.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "context/permissions.hpp"
#include "lib/app.hpp"
#include "shell/page_router.hpp"
#include "shell/shell_commands.hpp"
#include "support/memory_credential_store.hpp"

namespace quillmor::shell {
namespace {

using namespace std::chrono_literals;

struct Answer {
  bool ok = false;
  Json value;
  // Gives an error as bare text; anything else is dumped as JSON, so a failed expectation shows
  // what came instead.
  std::string error() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

class SecretCommandsTest : public ::testing::Test {
 protected:
  // Hands the call to the shell and returns at once; the answer may come from another thread.
  std::future<Answer> start(const std::string& name, Json args, context::Caller caller = {"main", true}) {
    // Shared with the responder because the answer may come after this function has returned. A
    // promise can be set only once, so a second answer to the same call would throw.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    Call c;
    c.name = name;
    c.args = std::move(args);
    c.app = app_;
    c.responder = Responder([promise](bool ok, std::string text) { promise->set_value({ok, Json::parse(text)}); });
    route_call(std::move(c), caller);
    return future;
  }
  // Waits for the answer. If none comes, the failure is recorded and a default Answer with ok
  // false is returned, so the test continues instead of hanging.
  Answer call(const std::string& name, Json args, context::Caller caller = {"main", true}) {
    auto future = start(name, std::move(args), caller);
    // Generous: an answer that never comes is the fault this catches, not a slow one.
    if (future.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << name << " was never answered";
      return {};
    }
    return future.get();
  }

  // The commands get the same store the tests hold, so contents() shows what they wrote and hold()
  // or fail_with() steers them.
  void SetUp() override { register_shell_commands(app_->commands, {nullptr, store_, "1.1.34"}); }

  std::shared_ptr<App> app_ = std::make_shared<App>();
  std::shared_ptr<testing::MemoryCredentialStore> store_ = std::make_shared<testing::MemoryCredentialStore>();
};

TEST_F(SecretCommandsTest, SetGetAndDeleteRoundTripPerKey) {
  const std::string profile_key = "hardware.authToken:6f1c2a";
  EXPECT_TRUE(call("plugin:secrets|get", {{"key", "cloud.token"}}).value.is_null());

  // The second write to "cloud.token" must replace the first. Its quotes and non-ASCII character
  // show that the value survives being turned into JSON and back.
  for (auto [key, secret] : {std::pair{"cloud.token", "first"}, {"cloud.token", "bearer ✓ \"quoted\""},
                             {profile_key.c_str(), "device-token"}}) {
    auto saved = call("plugin:secrets|set", {{"key", key}, {"value", secret}});
    ASSERT_TRUE(saved.ok) << saved.error();
    EXPECT_TRUE(saved.value.is_null());
  }
  auto cloud = call("plugin:secrets|get", {{"key", "cloud.token"}});
  ASSERT_TRUE(cloud.ok) << cloud.error();
  EXPECT_EQ(cloud.value, "bearer ✓ \"quoted\"");
  EXPECT_EQ(call("plugin:secrets|get", {{"key", profile_key}}).value, "device-token");

  auto deleted = call("plugin:secrets|delete", {{"key", "cloud.token"}});
  ASSERT_TRUE(deleted.ok) << deleted.error();
  EXPECT_TRUE(deleted.value.is_null());
  EXPECT_TRUE(call("plugin:secrets|get", {{"key", "cloud.token"}}).value.is_null());
  EXPECT_EQ(call("plugin:secrets|get", {{"key", profile_key}}).value, "device-token");
  // Deleting what is not there is not a failure.
  EXPECT_TRUE(call("plugin:secrets|delete", {{"key", "cloud.token"}}).ok);
  EXPECT_EQ(store_->contents(), (std::map<std::string, std::string>{{profile_key, "device-token"}}));
}

TEST_F(SecretCommandsTest, ArgumentsAreCheckedBeforeTheStoreIsAsked) {
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {"plugin:secrets|get", Json::object(),
       "invalid args `key` for command `plugin:secrets|get`: command plugin:secrets|get missing required key key"},
      {"plugin:secrets|get", {{"key", ""}},
       "invalid args `key` for command `plugin:secrets|get`: the key must not be empty"},
      {"plugin:secrets|delete", {{"key", 7}},
       "invalid args `key` for command `plugin:secrets|delete`: invalid type: integer `7`, expected a string"},
      {"plugin:secrets|set", {{"value", "s3cret"}},
       "invalid args `key` for command `plugin:secrets|set`: command plugin:secrets|set missing required key key"},
      {"plugin:secrets|set", {{"key", "cloud.token"}},
       "invalid args `value` for command `plugin:secrets|set`: command plugin:secrets|set missing required key value"},
      {"plugin:secrets|set", {{"key", "cloud.token"}, {"value", nullptr}},
       "invalid args `value` for command `plugin:secrets|set`: invalid type: expected a string"},
      // A secret sent with the wrong type is refused without being repeated in the answer.
      {"plugin:secrets|set", {{"key", "cloud.token"}, {"value", 918273645}},
       "invalid args `value` for command `plugin:secrets|set`: invalid type: expected a string"},
      {"plugin:secrets|set", {{"key", ""}, {"value", "s3cret"}},
       "invalid args `key` for command `plugin:secrets|set`: the key must not be empty"},
  };
  // Should a call reach the store despite its bad arguments, it would answer with this text rather
  // than the expected one.
  store_->fail_with("the store was asked");
  for (const auto& c : cases) {
    auto answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(answer.error(), c.error) << c.args.dump();
  }
  EXPECT_FALSE(store_->entered());
}

TEST_F(SecretCommandsTest, OnlyOurPagesInTheMainWindowReachTheStore) {
  ASSERT_TRUE(call("plugin:secrets|set", {{"key", "cloud.token"}, {"value", "kept"}}).ok);
  // Each caller misses a requirement: another window's label, the right label with the flag false,
  // or an empty label. The default caller, {"main", true}, is the one let through.
  const context::Caller refused[] = {{"settings", true}, {"main", false}, {"", true}};
  for (const auto& caller : refused) {
    for (auto [command, args] : {std::pair{"plugin:secrets|get", Json{{"key", "cloud.token"}}},
                                 {"plugin:secrets|set", Json{{"key", "cloud.token"}, {"value", "stolen"}}},
                                 {"plugin:secrets|delete", Json{{"key", "cloud.token"}}}}) {
      auto answer = call(command, args, caller);
      EXPECT_FALSE(answer.ok) << command << " from " << caller.window_label;
      EXPECT_NE(answer.error().find("not allowed"), std::string::npos) << answer.error();
      // The refusal must not give away the stored value.
      EXPECT_EQ(answer.error().find("kept"), std::string::npos);
    }
  }
  // Neither the refused set nor the refused delete left a trace.
  EXPECT_EQ(store_->contents(), (std::map<std::string, std::string>{{"cloud.token", "kept"}}));
  // The caller is an allowed one here, so it is the command itself that is refused: a name outside
  // the granted list does not get through.
  EXPECT_EQ(call("plugin:secrets|list", Json::object()).error(),
            "plugin:secrets|list not allowed: it is not among the shell commands this application grants");
}

TEST_F(SecretCommandsTest, StoreFailuresAndExceptionsAreAnsweredAsErrors) {
  store_->fail_with("cannot save the secret \"cloud.token\": no Secret Service is available");
  auto failed = call("plugin:secrets|set", {{"key", "cloud.token"}, {"value", "s3cret"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error(), "cannot save the secret \"cloud.token\": no Secret Service is available");
  EXPECT_FALSE(call("plugin:secrets|get", {{"key", "cloud.token"}}).ok);
  EXPECT_FALSE(call("plugin:secrets|delete", {{"key", "cloud.token"}}).ok);

  // The configured failure is cleared first, so that the answer below can only stem from the
  // exception.
  store_->fail_with(std::nullopt);
  store_->throw_on_calls();
  auto thrown = call("plugin:secrets|get", {{"key", "cloud.token"}});
  EXPECT_FALSE(thrown.ok);
  // A failure returned by the store is passed on word for word, while an exception's text is
  // prefixed with the command's name.
  EXPECT_EQ(thrown.error(), "command plugin:secrets|get failed: the store broke");
  EXPECT_TRUE(store_->contents().empty());
}

TEST_F(SecretCommandsTest, TheCallerIsNotHeldWhileTheStoreWaits) {
  // Must come before the call starts, or the store could finish before anything is observed.
  store_->hold();
  // Run on another thread because start() itself would block if the shell waited for the store;
  // this thread has to stay free to release it.
  auto handing = std::async(std::launch::async, [this] {
    return start("plugin:secrets|set", {{"key", "cloud.token"}, {"value", "late"}});
  });
  // The shell must hand the call over while the store still waits; were it to wait itself, the
  // release below is what lets it go.
  const bool handed_over = handing.wait_for(30s) == std::future_status::ready;
  // A default-made future has no state and must not be waited on, which is why the check below
  // depends on handed_over.
  auto answer_while_held = handed_over ? handing.get() : std::future<Answer>{};
  // Deliberately not an ASSERT: returning here would skip the release, and the destructor of a
  // std::async future waits for its task, so the test would hang.
  EXPECT_TRUE(handed_over) << "the shell waited for the store";
  if (handed_over) EXPECT_EQ(answer_while_held.wait_for(0s), std::future_status::timeout);
  store_->release();
  // If the call was not handed over in time, its future can be fetched only now, after the release
  // has let start() return.
  auto pending = handed_over ? std::move(answer_while_held) : handing.get();
  ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
  auto answer = pending.get();
  EXPECT_TRUE(answer.ok) << answer.error();
  // The write held back earlier really took place once the store was released; it was delayed, not
  // dropped.
  EXPECT_EQ(store_->contents().at("cloud.token"), "late");
}

}  // namespace
}  // namespace quillmor::shell
