/*
 * Sends commands by name through the dispatcher and checks how they are matched, how their
 * arguments and state are resolved, and which thread runs them. Most calls go through the
 * in-process app's call helper; two tests build a Call by hand and pass it to invoke_dispatch, to
 * control the app behind it or count the answers. Each test has its own app, so settings written,
 * commands added or a lock poisoned in one do not reach the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/command_registry.hpp"
#include "lib/args.hpp"
#include "lib/dispatcher.hpp"
#include "support/in_process_app.hpp"

namespace quillmor {
namespace {

using testing::InProcessApp;

TEST(Dispatcher, MatchesWholeNamesOnly) {
  InProcessApp app;
  // Near misses of a real name: stray spaces, another case, a cut-off name and nothing at all.
  // `handled` tells an unknown command from one that ran and failed.
  for (const char* name : {"settings_all ", "Settings_all", "settings", "settings_al", " settings_all", ""}) {
    EXPECT_FALSE(app.call(name).handled) << '"' << name << '"';
  }
  EXPECT_TRUE(app.call("settings_all").handled);
}

TEST(Dispatcher, ArgumentErrorsNameKeyAndCommand) {
  InProcessApp app;
  auto missing = app.call("settings_set", {{"value", "1"}});
  ASSERT_FALSE(missing.ok);
  EXPECT_NE(missing.error().find("missing required key key"), std::string::npos) << missing.error();
  EXPECT_NE(missing.error().find("settings_set"), std::string::npos);

  auto wrong_type = app.call("settings_set", {{"key", 5}, {"value", "1"}});
  ASSERT_FALSE(wrong_type.ok);
  EXPECT_NE(wrong_type.error().find("`key`"), std::string::npos) << wrong_type.error();
  EXPECT_NE(wrong_type.error().find("expected a string"), std::string::npos) << wrong_type.error();

  // Nothing was written by the failed calls.
  auto all = app.call("settings_all");
  EXPECT_EQ(all.value, Json::object());
}

TEST(Dispatcher, ReservedKeySentByThePageIsIgnored) {
  InProcessApp app;
  // `db` is the name commands look up their database state under, so neither a string nor a number
  // sent as `db` may take its place.
  ASSERT_TRUE(app.call("settings_set", {{"db", "nonsense"}, {"key", "a"}, {"value", "1"}}).ok);
  EXPECT_EQ(app.call("settings_get", {{"db", 42}, {"key", "a"}}).value, "1");
}

TEST(Dispatcher, UnregisteredStateIsAnArgumentError) {
  App bare;
  register_all_commands(bare.commands);
  // The app is a local variable, so the shared pointer gets a deleter that does nothing; the
  // default one would delete an object on the stack.
  auto shared = std::shared_ptr<App>(&bare, [](App*) {});
  std::promise<std::string> answer;
  Call call;
  call.name = "settings_all";
  call.app = shared;
  call.responder = Responder([&](bool, std::string text) { answer.set_value(text); });
  // Dispatch still returns true: the command was found, and its failure arrives through the
  // responder.
  ASSERT_TRUE(invoke_dispatch(std::move(call)));
  EXPECT_NE(answer.get_future().get().find("state not managed for field `db`"), std::string::npos);
}

TEST(Dispatcher, EscapingExceptionIsAnsweredOnceAndPoisonsTheLock) {
  InProcessApp app;
  std::atomic<int> answers = 0;
  app.app()->commands.add("test_fault", CommandClass::sync, [](Call& call) -> Result<Value> {
    auto database = state_arg<db::Database>(call, "db");
    auto guard = database->lock();
    // Thrown while `guard` is held, so the lock is released by unwinding; that is what marks it
    // poisoned for the commands called below.
    throw std::runtime_error("boom");
  });
  Call call;
  call.name = "test_fault";
  call.app = app.app();
  std::string text;
  call.responder = Responder([&](bool ok, std::string t) {
    ++answers;
    EXPECT_FALSE(ok);
    text = t;
  });
  ASSERT_TRUE(invoke_dispatch(std::move(call)));
  // Checked without waiting: a sync command has answered by the time invoke_dispatch returns.
  EXPECT_EQ(answers, 1);
  EXPECT_NE(text.find("boom"), std::string::npos);

  for (const char* name : {"settings_all", "settings_get", "settings_set", "chart_analysis_get"}) {
    auto answer = app.call(name, {{"key", "k"}, {"value", "v"}, {"target", "t"}});
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.value, "poisoned lock: another task failed inside") << name;
  }
}

TEST(Dispatcher, AsyncCommandsRunOffTheCallingThreadAndAnswerOnce) {
  InProcessApp app;
  auto caller = std::this_thread::get_id();
  std::atomic<bool> ran_elsewhere = false;
  app.app()->commands.add("test_async", CommandClass::async, [&](Call&) -> Result<Value> {
    ran_elsewhere = std::this_thread::get_id() != caller;
    return Value("done");
  });
  // An exception on the other thread must still come back as a failed answer, or the caller would
  // get no reply.
  app.app()->commands.add("test_async_fail", CommandClass::async,
                          [](Call&) -> Result<Value> { throw std::logic_error("inside"); });
  auto ok = app.call("test_async");
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, "done");
  EXPECT_TRUE(ran_elsewhere);
  auto failed = app.call("test_async_fail");
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.error().find("inside"), std::string::npos);
}

TEST(Dispatcher, ErrorsSendTheOutermostPhraseOnly) {
  InProcessApp app;
  app.app()->commands.add("test_chain", CommandClass::sync, [](Call&) -> Result<Value> {
    // The inner cause, "no such table: settings", stays out of the answer; the page gets just the
    // context added last.
    return Error("no such table: settings").context("reading setting");
  });
  EXPECT_EQ(app.call("test_chain").value, "reading setting");
}

}  // namespace
}  // namespace quillmor
