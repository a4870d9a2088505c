/*
 * Sends calls through route_call to the registered commands and checks the answers and, for the
 * opener and event tests, what they set off. Each test gets a new App, which SetUp fills with the
 * program's and the shell's commands, and an opener that records instead of opening. call() turns
 * the responder's callback into one answer the test waits for, and error_of() builds on it for
 * calls that must be refused. Tests read the recorded lists after the answer has come, because the
 * opener may run on another thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/command_registry.hpp"
#include "context/permissions.hpp"
#include "lib/app.hpp"
#include "shell/page_router.hpp"
#include "shell/shell_commands.hpp"
#include "support/memory_credential_store.hpp"

namespace quillmor::shell {
namespace {

// Stands in for the desktop: both methods report success and keep their arguments, so a refused
// call shows as an empty list. The lists have no lock and must be read after call() has returned.
class RecordingOpener : public platform::Opener {
 public:
  Status open_url(const std::string& url) override {
    urls.push_back(url);
    return {};
  }
  Status reveal(const std::vector<std::filesystem::path>& paths) override {
    revealed.push_back(paths);
    return {};
  }
  std::vector<std::string> urls;
  // One inner list per reveal() call, so one call with two paths differs from two calls with one
  // path each.
  std::vector<std::vector<std::filesystem::path>> revealed;
};

struct RoutedAnswer {
  bool ok = false;
  // The result when ok is true, otherwise the error, which error_of() expects to be a JSON string.
  Json value;
};

class ShellCommandsTest : public ::testing::Test {
 protected:
  // Routes the call as a host does and waits for its one answer (the opener answers from the
  // blocking pool).
  std::optional<RoutedAnswer> call(const std::string& name, Json args = Json::object(),
                             context::Caller caller = {"main", true}) {
    // The responder's callback shares ownership of the promise, so an answer that comes after the
    // wait below has given up still finds it alive.
    auto promise = std::make_shared<std::promise<RoutedAnswer>>();
    auto future = promise->get_future();
    Call c;
    c.name = name;
    c.args = std::move(args);
    c.app = app_;
    c.responder = Responder([promise](bool ok, std::string text) { promise->set_value({ok, Json::parse(text)}); });
    route_call(std::move(c), caller);
    // A command that never answers gives nullopt after 30 seconds, so the test fails instead of
    // hanging.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
    return future.get();
  }
  std::string error_of(const std::string& name, Json args = Json::object(), context::Caller caller = {"main", true}) {
    auto answer = call(name, std::move(args), caller);
    // EXPECT is used because ASSERT cannot return from a function that has a value. A missing or
    // successful answer fails the test here, and the caller gets "" or the answer's own text.
    EXPECT_TRUE(answer && !answer->ok) << name;
    return answer && answer->value.is_string() ? answer->value.get<std::string>() : "";
  }

  void SetUp() override {
    register_all_commands(app_->commands);
    // The version string given here is the one the version test expects back.
    register_shell_commands(app_->commands, {opener_, std::make_shared<testing::MemoryCredentialStore>(), "1.1.34"});
  }

  std::shared_ptr<App> app_ = std::make_shared<App>();
  std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
};

TEST_F(ShellCommandsTest, VersionIsThePackageVersion) {
  auto answer = call("plugin:app|version");
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(answer->value, "1.1.34");
}

TEST_F(ShellCommandsTest, OnlyOurPagesInTheMainWindowMayCall) {
  struct Case {
    context::Caller caller;
    bool allowed;
  };
  const Case cases[] = {
      {{"main", true}, true},
      {{"main", false}, false},      // a remote page in the window
      {{"settings", true}, false},   // a second window
      {{"", true}, false},
      {{"main2", true}, false},
  };
  // A call passes when the label is exactly "main" and the page is the application's own. "main2"
  // shows that a prefix is not enough, and {"main", false} that the label alone is not.
  for (const auto& c : cases) {
    auto answer = call("plugin:app|version", Json::object(), c.caller);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->ok, c.allowed) << c.caller.window_label << " own=" << c.caller.own_origin;
    // The same rule must hold in check_caller for a command of the program itself, not just for
    // the shell's.
    EXPECT_EQ(context::check_caller(c.caller, "settings_all").ok(), c.allowed);
  }
  EXPECT_EQ(error_of("plugin:app|version", Json::object(), {"main", false}),
            "command plugin:app|version is not allowed from a page outside the application");
}

TEST_F(ShellCommandsTest, OpenerScopeAllowsWebMailAndPhoneOnly) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.com/path?q=1", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:roast@example.com", true},
      {"tel:+43123456", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"data:text/html,hi", false},
      {"smb://host/share", false},
      {"/etc/passwd", false},
      {"", false},
      {"https://example.com/\nrm", false},
      {"htt p://x", false},
  };
  for (const auto& c : cases) {
    // Emptying the list lets each address be counted alone: 1 after an allowed one, 0 after a
    // refused one. Without this the second allowed address would already give 2.
    opener_->urls.clear();
    auto answer = call("plugin:opener|open_url", {{"url", c.url}});
    ASSERT_TRUE(answer) << c.url;
    EXPECT_EQ(answer->ok, c.opens) << c.url;
    EXPECT_EQ(opener_->urls.size(), c.opens ? 1u : 0u) << c.url;
  }
  EXPECT_EQ(error_of("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}),
            "URL scheme file is not allowed by the opener's scope");
}

TEST_F(ShellCommandsTest, OpenPathAndNamedProgramsAreRefused) {
  EXPECT_EQ(error_of("plugin:opener|open_path", {{"path", "/bin/sh"}}),
            "plugin:opener|open_path not allowed: it is not among the shell commands this application grants");
  // Naming a program refuses even an address that would open without it. The empty list below
  // shows that the refusal came before the opener was reached.
  EXPECT_NE(error_of("plugin:opener|open_url", {{"url", "https://example.com"}, {"with", "firefox"}}), "");
  EXPECT_TRUE(opener_->urls.empty());
}

TEST_F(ShellCommandsTest, RevealTakesAListOfPaths) {
  // The inner braces make a JSON array of two strings, which must arrive as one reveal() call with
  // both paths in order.
  auto answer = call("plugin:opener|reveal_item_in_dir", {{"paths", {"/tmp/a.png", "/tmp/b.png"}}});
  ASSERT_TRUE(answer && answer->ok);
  ASSERT_EQ(opener_->revealed.size(), 1u);
  EXPECT_EQ(opener_->revealed[0], (std::vector<std::filesystem::path>{"/tmp/a.png", "/tmp/b.png"}));
  // Numbers in the list and a bare string in place of the list are both refused. Just a non-empty
  // error is required, so its wording may change.
  EXPECT_NE(error_of("plugin:opener|reveal_item_in_dir", {{"paths", {1, 2}}}), "");
  EXPECT_NE(error_of("plugin:opener|reveal_item_in_dir", {{"paths", "/tmp/a.png"}}), "");
}

TEST_F(ShellCommandsTest, ListenChecksEventNamesAndHandsOutFreshIds) {
  auto first = call("plugin:event|listen", {{"event", "menu:navigate"}});
  auto second = call("plugin:event|listen", {{"event", "hardware:samples"}});
  ASSERT_TRUE(first && first->ok && second && second->ok);
  // The ids must differ because unlisten names a listener by its id, as the call below does with
  // the first one.
  EXPECT_NE(first->value, second->value);
  EXPECT_EQ(error_of("plugin:event|listen", {{"event", "bad name"}}), "invalid event name: bad name");
  EXPECT_EQ(error_of("plugin:event|listen", {{"event", ""}}), "invalid event name: ");
  // A call with no event argument fails too, apart from the empty name above, whose message ends
  // right after the colon and space.
  EXPECT_NE(error_of("plugin:event|listen"), "");
  auto dropped = call("plugin:event|unlisten", {{"event", "menu:navigate"}, {"eventId", first->value}});
  ASSERT_TRUE(dropped && dropped->ok);
  EXPECT_TRUE(dropped->value.is_null());
}

TEST_F(ShellCommandsTest, EmitReachesEveryListenerOfTheApplication) {
  std::vector<std::pair<std::string, std::string>> seen;
  // The bus hands over the payload as text, so it is parsed again before the comparison below. The
  // callback refers to the local list, so nothing may be emitted once the test body has ended.
  app_->events.subscribe([&](const std::string& name, const std::string& payload) { seen.emplace_back(name, payload); });
  auto answer = call("plugin:event|emit", {{"event", "test:ping"}, {"payload", {{"n", 1}}}});
  ASSERT_TRUE(answer && answer->ok);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "test:ping");
  EXPECT_EQ(Json::parse(seen[0].second), Json({{"n", 1}}));
}

TEST_F(ShellCommandsTest, AllowedButNotOfferedAnswersNotAvailable) {
  // Two different refusals: plugin:app|name passes the permission check but has no command behind
  // it, while start_dragging is stopped by the permission itself.
  EXPECT_EQ(error_of("plugin:app|name"), "command plugin:app|name is not available in this application");
  EXPECT_NE(error_of("plugin:window|start_dragging").find("not allowed"), std::string::npos);
}

TEST_F(ShellCommandsTest, UnknownNamesGetTheShellsNotFoundAnswer) {
  // A name without the plugin prefix is answered as not found, not as forbidden or unavailable.
  EXPECT_EQ(error_of("roasts"), "command roasts not found");
  // Only the shell's own commands carry the grant; the program's commands need none.
  EXPECT_EQ(app_->commands.find("settings_all")->access, CommandAccess::page);
  EXPECT_EQ(app_->commands.find("plugin:app|version")->access, CommandAccess::shell_grant);
}

}  // namespace
}  // namespace quillmor::shell
