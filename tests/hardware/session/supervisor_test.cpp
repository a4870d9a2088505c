/*
 * Exercises a hardware session supervisor from two sides: through an in-process app's commands,
 * whose JSON answers are compared with the supervisor's own state, and directly, with its thread
 * or connector factory replaced. The command tests share a fixture that registers one supervisor
 * with the app. Where a result depends on the session thread, a test first waits on an event log,
 * since a successful start does not mean that a sample was read. The final test calls one
 * supervisor from eight threads and compares the number of live connectors with the sessions it
 * lists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "hardware/session/supervisor.hpp"
#include "support/session_test_support.hpp"
#include "support/in_process_app.hpp"

namespace quillmor::hardware {
namespace {

using namespace std::chrono_literals;
using testing::InProcessApp;

Json profile_json(const std::string& id, const std::string& connector = "simulated", int interval = 50) {
  return Json{{"id", id}, {"connector", connector}, {"readIntervalMs", interval}};
}

class SupervisorCommands : public ::testing::Test {
 protected:
  // The supervisor must be registered before a test calls a command, because the hardware commands
  // act on it; sup_ lets tests look at the same object directly.
  void SetUp() override {
    HardwareSupervisor::Options options;
    options.timing.wait_step = 5ms;
    sup_ = std::make_shared<HardwareSupervisor>(options);
    core_.app()->states.manage(sup_);
  }
  // Runs even when an ASSERT ends the test body early, so a session left running is stopped while
  // the app still exists.
  void TearDown() override { core_.call("hardware_stop"); }

  // Without a value for primary the key is left out altogether, which is a different request from
  // sending null; the tests expect both to mean true.
  InProcessApp::Answer start(const std::string& id, std::optional<bool> primary = std::nullopt,
                             const std::string& connector = "simulated") {
    Json args{{"profile", profile_json(id, connector)}};
    if (primary) args["primary"] = *primary;
    return core_.call("hardware_start", args);
  }
  Json sessions() { return core_.call("hardware_sessions").value; }

  InProcessApp core_;
  std::shared_ptr<HardwareSupervisor> sup_;
};

TEST_F(SupervisorCommands, NothingRunning) {
  auto status = core_.call("hardware_status");
  ASSERT_TRUE(status.ok);
  // The whole text is compared, so key order counts: keys are alphabetical at both levels. The
  // state is empty rather than "idle", which sets "no session" apart from a session that has
  // ended.
  EXPECT_EQ(status.value.dump(),
            R"({"active":false,"connector":null,"diagnostics":{"droppedSamples":0,"errorCount":0,"lastError":null,)"
            R"("lastPacket":"","lastSampleMs":0,"reconnects":0,"sampleRateHz":0.0,"state":"","totalSamples":0},)"
            R"("profileId":null})");
  EXPECT_EQ(core_.call("hardware_diagnostics").value["state"], "");
  EXPECT_EQ(sessions(), Json::array());
  // Stopping nothing, or an unknown id, is a success, so callers need not check first.
  EXPECT_TRUE(core_.call("hardware_stop").ok);
  EXPECT_TRUE(core_.call("hardware_stop_one", {{"profileId", "nobody"}}).ok);
}

TEST_F(SupervisorCommands, ArgumentErrors) {
  auto missing = core_.call("hardware_start", Json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error(), "invalid args `profile` for command `hardware_start`: command hardware_start missing required key profile");
  // A string is refused although null is accepted. The empty session list below shows that the
  // refusal comes without a session being left behind.
  auto bad_primary = core_.call("hardware_start", {{"profile", profile_json("a")}, {"primary", "yes"}});
  EXPECT_FALSE(bad_primary.ok);
  EXPECT_EQ(sessions(), Json::array());  // nothing changed
  auto no_id = core_.call("hardware_stop_one", Json::object());
  EXPECT_FALSE(no_id.ok);
  EXPECT_NE(no_id.error().find("profileId"), std::string::npos);
  auto wrong_type = core_.call("hardware_stop_one", {{"profileId", 3}});
  EXPECT_FALSE(wrong_type.ok);
}

TEST_F(SupervisorCommands, PrimaryStartReplacesPrimaryButNotOthers) {
  ASSERT_TRUE(start("a").ok);
  ASSERT_TRUE(start("b", false).ok);
  EXPECT_EQ(sessions().size(), 2u);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(sessions()[0], (Json{{"profileId", "a"}, {"connector", "Simulated"}, {"primary", true}}));

  // Another primary (primary null means true) stops "a" but leaves "b".
  ASSERT_TRUE(core_.call("hardware_start", {{"profile", profile_json("c")}, {"primary", nullptr}}).ok);
  auto rows = sessions();
  ASSERT_EQ(rows.size(), 2u);
  // "c" was started after "b" but is expected first, so the rows are not in start order.
  EXPECT_EQ(rows[0]["profileId"], "c");
  EXPECT_EQ(rows[0]["primary"], true);
  EXPECT_EQ(rows[1]["profileId"], "b");
  EXPECT_EQ(rows[1]["primary"], false);

  // A non-primary start of the primary's id restarts it but leaves the primary id alone.
  ASSERT_TRUE(start("c", false).ok);
  EXPECT_EQ(sup_->primary_profile_id(), "c");
  auto status = core_.call("hardware_status").value;
  EXPECT_EQ(status["profileId"], "c");

  // Stopping one that is not the primary keeps the primary.
  ASSERT_TRUE(core_.call("hardware_stop_one", {{"profileId", "b"}}).ok);
  EXPECT_EQ(sup_->primary_profile_id(), "c");
  ASSERT_TRUE(core_.call("hardware_stop_one", {{"profileId", "c"}}).ok);
  EXPECT_FALSE(sup_->primary_profile_id());
  status = core_.call("hardware_status").value;
  EXPECT_EQ(status["active"], false);
  EXPECT_TRUE(status["connector"].is_null());
  EXPECT_TRUE(status["profileId"].is_null());
}

TEST_F(SupervisorCommands, StatusWhileRunningAndStopEndsIdle) {
  // Created before the start so that the session's first events are not missed.
  testing::sessions::SessionEventLog events(*core_.app());
  ASSERT_TRUE(start("default").ok);
  // The counters follow the tick of the same read, so after three ticks at least two are counted.
  ASSERT_TRUE(events.wait_count("roast:tick", 3));
  auto status = core_.call("hardware_status").value;
  EXPECT_EQ(status["active"], true);
  EXPECT_EQ(status["connector"], "Simulated");
  EXPECT_EQ(status["profileId"], "default");
  EXPECT_EQ(status["diagnostics"]["state"], "connected");
  EXPECT_GE(status["diagnostics"]["totalSamples"].get<int>(), 2);
  EXPECT_EQ(core_.call("hardware_diagnostics").value["state"], "connected");

  ASSERT_TRUE(core_.call("hardware_stop").ok);
  // Nothing waits between the stop and this check, so the command may return only after the
  // session has sent its final status.
  EXPECT_EQ(events.statuses().back(), "idle");
  EXPECT_EQ(sessions(), Json::array());
  EXPECT_EQ(core_.call("hardware_status").value["active"], false);
}

TEST_F(SupervisorCommands, RestartingAnIdGivesFreshCounters) {
  testing::sessions::SessionEventLog events(*core_.app());
  ASSERT_TRUE(start("a").ok);
  ASSERT_TRUE(events.wait_count("roast:tick", 3));
  ASSERT_TRUE(start("a").ok);
  const auto statuses = events.statuses();
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "idle"), statuses.end());  // the old one ended
  // The first session had counted at least two samples, so a total of 0 or 1 must come from new
  // counters. One is allowed because the new session may already have finished its first read.
  EXPECT_LE(sup_->primary_or_any_diagnostics().total_samples, 1u);
  EXPECT_EQ(sessions().size(), 1u);
}

TEST_F(SupervisorCommands, SessionThatEndedOnItsOwnIsListedButNotActive) {
  testing::sessions::SessionEventLog events(*core_.app());
  ASSERT_TRUE(start("ble", std::nullopt, "ble_gatt").ok);
  ASSERT_TRUE(events.wait_until([](auto& all) { return !all.empty() && all.back().name == "hardware:status"; }));
  // The status event can arrive before the session thread has finished, so this pause gives
  // "active" time to turn false.
  std::this_thread::sleep_for(20ms);
  auto status = core_.call("hardware_status").value;
  EXPECT_EQ(status["active"], false);
  EXPECT_EQ(status["connector"], "BleGatt");
  EXPECT_EQ(status["diagnostics"]["state"], "idle");  // it never connected
  EXPECT_EQ(status["diagnostics"]["lastError"], "[missing_driver] ble_gatt driver is not available in this build");
  // The row outlives the session, and the status can still report its connector and last error.
  EXPECT_EQ(sessions().size(), 1u);
}

TEST(Supervisor, FailedThreadStartLeavesNothingBehind) {
  HardwareSupervisor::Options options;
  options.start_thread = [](const std::string&, std::function<void()>) -> std::thread {
    // Imitates std::thread failing for lack of system resources. The supervisor has to turn the
    // exception into an error result and keep no row, primary id or profile.
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  HardwareSupervisor sup(options);
  auto app = std::make_shared<App>();
  auto profile = default_hardware_profile();
  auto started = sup.start(app, profile, true);
  ASSERT_FALSE(started.ok());
  // Only the prefix is compared, because the system's message text differs between platforms.
  EXPECT_EQ(started.error().display().rfind("spawn hardware supervisor thread: ", 0), 0u);
  EXPECT_TRUE(sup.list_sessions().empty());
  EXPECT_FALSE(sup.primary_profile_id());
  EXPECT_FALSE(sup.primary_profile());
  EXPECT_EQ(sup.primary_or_any_diagnostics().state, "");
}

TEST(Supervisor, ThreadNames) {
  auto profile = default_hardware_profile();
  // This is the full 20-byte name; the cut to 15 bytes is made separately by os_thread_name.
  EXPECT_EQ(session_thread_name(profile), "hw:Simulated:default");
  profile.connector = ConnectorKind::web_socket;
  profile.id = "user:1";
  EXPECT_EQ(session_thread_name(profile), "hw:WebSocket:user:1");
}

// Many starts and stops for one id at once must end with one session or none, and never leave a
// session thread that nobody can stop.
TEST(Supervisor, ConcurrentStartsAndStopsForOneId) {
  // Declared before the supervisor, so it is destroyed after it and connectors can still lower the
  // count.
  std::atomic<int> live_connectors{0};
  // The count rises and falls with each object's lifetime. No call reports an error, so a session
  // gets no connector failure to end on.
  struct Counting final : Connector {
    explicit Counting(std::atomic<int>& n) : n_(n) { ++n_; }
    ~Counting() override { --n_; }
    ConnectorKind kind() const override { return ConnectorKind::simulated; }
    ConnectorInfo describe() const override { return {}; }
    ConnectorResult<void> connect() override { return {}; }
    void disconnect() override {}
    ConnectorResult<SampleBatch> read(SteadyInstant) override { return SampleBatch{}; }
    std::optional<std::string> last_raw() const override { return std::nullopt; }
    std::atomic<int>& n_;
  };
  HardwareSupervisor::Options options;
  options.timing.wait_step = 1ms;
  options.make_connector = [&](const HardwareProfile&) { return std::make_unique<Counting>(live_connectors); };
  HardwareSupervisor sup(options);
  auto app = std::make_shared<App>();
  auto profile = default_hardware_profile();
  profile.id = "same";

  for (int round = 0; round < 5; ++round) {
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
      callers.emplace_back([&, t] {
        for (int i = 0; i < 6; ++i) {
          // The sum t + i runs from 0 to 12: 0, 3, 6, 9 and 12 stop the one id, 5 and 10 stop
          // everything, and the rest start. Since t shifts the pattern, threads mix starts and
          // stops at the same step.
          if ((t + i) % 3 == 0) {
            sup.stop_one("same");
          } else if ((t + i) % 5 == 0) {
            sup.stop_all();
          } else {
            // Even threads start as primary, odd ones do not. A failed ASSERT here leaves only
            // this lambda, not the test.
            ASSERT_TRUE(sup.start(app, profile, t % 2 == 0).ok());
          }
        }
      });
    }
    // Joining comes before the next ASSERT, since returning with joinable threads would terminate
    // the program.
    for (auto& c : callers) c.join();
    const auto rows = sup.list_sessions();
    ASSERT_LE(rows.size(), 1u);
    // Give a just-started thread time to build its connector.
    for (int i = 0; i < 200 && live_connectors.load() != static_cast<int>(rows.size()); ++i) {
      std::this_thread::sleep_for(5ms);
    }
    // A higher count than rows means a connector lives on without a listed session to stop.
    EXPECT_EQ(live_connectors.load(), static_cast<int>(rows.size())) << "round " << round;
    sup.stop_all();
    EXPECT_TRUE(sup.list_sessions().empty());
    // Checked without waiting, so stop_all must return only once the session's connector is
    // destroyed.
    EXPECT_EQ(live_connectors.load(), 0);
  }
}

}  // namespace
}  // namespace quillmor::hardware
