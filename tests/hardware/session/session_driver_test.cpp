#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "hardware/session/session_driver.hpp"
#include "support/loopback_web_servers.hpp"
#include "support/modbus_peer.hpp"
#include "support/mosquitto_broker.hpp"
#include "support/session_test_support.hpp"

namespace quillmor::hardware {
namespace {

using namespace std::chrono_literals;
using testing::sessions::ConnectorScript;
using testing::sessions::SessionEventLog;
using testing::sessions::ScriptedConnector;

// One session thread over a scripted connector, with short waits.
class DriverRun {
 public:
  DriverRun(HardwareProfile profile, std::shared_ptr<ConnectorScript> script, bool primary = true,
            SessionTiming timing = fast_timing())
      : app_(std::make_shared<App>()), recorder_(*app_), script_(std::move(script)) {
    SessionContext context;
    context.app = app_;
    context.profile = std::move(profile);
    context.primary = primary;
    context.stop = stop_;
    context.diagnostics = diagnostics_;
    context.timing = timing;
    if (script_) {
      context.make_connector = [script = script_](const HardwareProfile&) {
        return std::make_unique<ScriptedConnector>(script);
      };
    }
    done_ = std::async(std::launch::async, [context = std::move(context)]() mutable {
      hardware_driver_loop(std::move(context));
    });
  }
  ~DriverRun() { stop_and_wait(); }

  static SessionTiming fast_timing() {
    SessionTiming timing;
    timing.wait_step = 1ms;
    timing.min_read_interval = 1ms;
    return timing;
  }

  bool ended_within(std::chrono::milliseconds timeout) { return done_.wait_for(timeout) == std::future_status::ready; }
  void stop_and_wait() {
    stop_->store(true);
    if (done_.valid()) done_.wait();
  }
  SessionEventLog& events() { return recorder_; }
  DiagnosticsSnapshot snapshot() { return diagnostics_snapshot(*diagnostics_); }
  ConnectorScript& script() { return *script_; }

 private:
  std::shared_ptr<App> app_;
  SessionEventLog recorder_;
  std::shared_ptr<ConnectorScript> script_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<SessionDiagnostics> diagnostics_ = std::make_shared<SessionDiagnostics>();
  std::future<void> done_;
};

HardwareProfile quick_profile() {
  HardwareProfile profile = default_hardware_profile();
  profile.id = "p1";
  profile.connector = ConnectorKind::tcp_socket;
  profile.read_interval_ms = 1;
  profile.reconnect.base_delay_ms = 1;
  profile.reconnect.max_delay_ms = 4;
  ChannelMap bt;
  bt.channel_id = "bt";
  bt.channel_name = "Bean";
  bt.metric = ChannelMetric::bt;
  bt.calibration_slope = 1.0;
  profile.channels.push_back(bt);
  return profile;
}

std::vector<std::string> names(const std::vector<SessionEventLog::Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    out.push_back(e.name == "hardware:status" ? "status:" + e.payload["state"].get<std::string>() : e.name);
  }
  return out;
}

TEST(SessionDriver, RetryableReadErrorReconnectsInOrder) {
  auto script = std::make_shared<ConnectorScript>();
  script->reads.push_back(testing::sessions::one_bt_batch(150.0));
  script->reads.push_back(ConnectorError{ConnectorErrorKind::modbus_timeout, "modbus read: timed out"});
  script->reads.push_back(testing::sessions::one_bt_batch(151.0));
  DriverRun run(quick_profile(), script);
  ASSERT_TRUE(run.events().wait_count("roast:tick", 2));
  run.stop_and_wait();

  const auto all = run.events().all();
  const std::vector<std::string> expected = {"status:connecting", "hardware:samples", "roast:tick",
                                             "hardware:error",    "status:disconnected", "status:reconnecting",
                                             "status:connected",  "hardware:samples", "roast:tick"};
  auto got = names(all);
  // Only the status events and the first data events matter here; drop trailing idle and any
  // diagnostics.
  std::vector<std::string> filtered;
  for (auto& n : got) {
    if (n != "status:connected" || filtered.empty() || filtered.back() != "status:connecting") {
      if (n != "hardware:diagnostics") filtered.push_back(n);
    }
  }
  ASSERT_GE(filtered.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(filtered.begin(), filtered.begin() + expected.size()), expected);
  EXPECT_EQ(names(all).at(1), "status:connected");

  const auto error = run.events().named("hardware:error").at(0).payload;
  EXPECT_EQ(error.dump(), R"({"detail":"modbus read: timed out","kind":"modbus_timeout"})");
  const auto disconnected = run.events().named("hardware:status").at(2).payload;
  EXPECT_EQ(disconnected["message"], "[modbus_timeout] modbus read: timed out");
  EXPECT_EQ(disconnected["connector"], "tcp_socket");

  const auto snap = run.snapshot();
  EXPECT_EQ(snap.reconnects, 1u);
  EXPECT_EQ(snap.error_count, 1u);
  EXPECT_EQ(snap.last_error, "[modbus_timeout] modbus read: timed out");
  EXPECT_EQ(snap.state, "idle");
  EXPECT_EQ(snap.last_packet, "raw line");
  EXPECT_EQ(run.events().statuses().back(), "idle");
  // A link that had given readings reconnects at once: no back-off wait.
  std::lock_guard lock(script->mutex);
  EXPECT_EQ(script->connect_calls, 2);
}

// The page hears "error"; the counters keep the error but their state stays the link's last one,
// which is never "error".
TEST(SessionDriver, FatalReadErrorEndsWithErrorStatus) {
  auto script = std::make_shared<ConnectorScript>();
  script->reads.push_back(ConnectorError{ConnectorErrorKind::permission_denied, "/dev/ttyUSB0: permission denied"});
  DriverRun run(quick_profile(), script);
  ASSERT_TRUE(run.ended_within(5s));
  EXPECT_EQ(run.events().statuses(), (std::vector<std::string>{"connecting", "connected", "error"}));
  EXPECT_EQ(run.events().named("hardware:status").back().payload["message"],
            "[permission_denied] /dev/ttyUSB0: permission denied");
  EXPECT_EQ(run.snapshot().state, "connected");
  EXPECT_EQ(run.snapshot().last_error, "[permission_denied] /dev/ttyUSB0: permission denied");
  std::lock_guard lock(script->mutex);
  EXPECT_EQ(script->disconnect_calls, 1);
  EXPECT_EQ(script->connect_calls, 1);
}

// A device that answers once with no JSON (an empty body, a captive portal's page, a number JSON
// has not) stays connected: each bad answer is reported and the next good one is a reading.
TEST(SessionDriver, HttpAnswersThatAreNotJsonAreReportedAndPollingGoesOn) {
  std::atomic<int> polls{0};
  testing::LoopbackHttpServer device([&](const testing::SeenRequest&) {
    switch (polls++) {
      case 0: return testing::CannedResponse{200, ""};
      case 1: return testing::CannedResponse{200, "<html><body>Sign in to the network</body></html>"};
      case 2: return testing::CannedResponse{200, R"({"bt": NaN})"};
      // A number past what any reading can hold, a megabyte of digits long.
      case 3: return testing::CannedResponse{200, "{\"bt\": " + std::string(1 << 20, '9') + "}"};
      default: return testing::CannedResponse{200, R"({"bt": 187.5})"};
    }
  });
  auto profile = quick_profile();
  profile.connector = ConnectorKind::http_polling;
  profile.read_interval_ms = 20;
  profile.network.url = device.url("/live");
  profile.network.json_map = {{"bt", "Bean", "bt"}};
  DriverRun run(profile, nullptr);  // the real connector
  ASSERT_TRUE(run.events().wait_count("roast:tick", 1, 20s));
  run.stop_and_wait();
  const auto errors = run.events().named("hardware:error");
  ASSERT_EQ(errors.size(), 4u);
  for (const auto& error : errors) {
    EXPECT_EQ(error.payload["kind"], "parse_error");
    // The page is told why in a sentence, not handed the device's megabyte back.
    EXPECT_LT(error.payload["detail"].get<std::string>().size(), 400u);
  }
  EXPECT_EQ(run.events().named("roast:tick").front().payload["btC"], 187.5);
  EXPECT_EQ(run.events().statuses(), (std::vector<std::string>{"connecting", "connected", "idle"}));
}

// A pushing device that sends one message no reading can hold stays connected: the message is
// reported and the next one is a reading.
TEST(SessionDriver, AWebSocketMessageOfAMegabyteOfDigitsIsReportedAndReadingGoesOn) {
  testing::LoopbackWebSocketServer device;
  auto profile = quick_profile();
  profile.connector = ConnectorKind::web_socket;
  profile.read_interval_ms = 20;
  profile.timeout_ms = 200;
  profile.network.url = device.url("/");
  profile.network.json_map = {{"bt", "Bean", "bt"}};
  DriverRun run(profile, nullptr);  // the real connector
  ASSERT_TRUE(device.wait_for_client(10s));
  device.send_text(std::string(1 << 20, '9'));
  ASSERT_TRUE(run.events().wait_count("hardware:error", 1, 20s));
  std::optional<double> bean;
  for (int i = 0; i < 100 && !bean; ++i) {
    device.send_text(R"({"bt": 191.5})");
    if (run.events().wait_count("roast:tick", 1, 200ms)) bean = run.events().named("roast:tick").front().payload["btC"];
  }
  run.stop_and_wait();
  ASSERT_TRUE(bean);
  EXPECT_EQ(*bean, 191.5);
  const auto error = run.events().named("hardware:error").front().payload;
  EXPECT_EQ(error["kind"], "parse_error");
  EXPECT_LT(error["detail"].get<std::string>().size(), 400u);
  EXPECT_EQ(run.events().statuses(), (std::vector<std::string>{"connecting", "connected", "idle"}));
}

// Whatever goes wrong inside a connector, the page hears of it and the session connects again.
TEST(SessionDriver, AFaultThrownByTheConnectorIsReportedAndTheSessionReconnects) {
  auto script = std::make_shared<ConnectorScript>();
  std::atomic<bool> thrown{false};
  script->read_after_script = [&thrown]() -> ConnectorResult<SampleBatch> {
    if (!thrown.exchange(true)) throw std::runtime_error("number overflow parsing '" + std::string(1 << 20, '9') + "'");
    return testing::sessions::one_bt_batch(150.0);
  };
  DriverRun run(quick_profile(), script);
  ASSERT_TRUE(run.events().wait_count("roast:tick", 1));
  run.stop_and_wait();
  const auto errors = run.events().named("hardware:error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].payload["kind"], "io");
  EXPECT_LT(errors[0].payload["detail"].get<std::string>().size(), 400u);
  const auto statuses = run.events().statuses();
  EXPECT_EQ(std::vector<std::string>(statuses.begin(), statuses.begin() + 5),
            (std::vector<std::string>{"connecting", "connected", "disconnected", "reconnecting", "connected"}));
  EXPECT_EQ(run.snapshot().reconnects, 1u);
}

HardwareProfile modbus_session_profile(ConnectorKind kind) {
  auto profile = quick_profile();
  profile.connector = kind;
  profile.read_interval_ms = 20;
  profile.timeout_ms = 1000;  // roomy: a loaded machine must not turn answers into time-outs
  profile.modbus.tcp_host = "127.0.0.1";
  profile.modbus.slave_id = 1;
  profile.serial.baud_rate = 9600;
  ModbusRegister bt;
  bt.channel_id = "bt";
  bt.address = 0;
  bt.reg_type = RegisterType::uint16;
  bt.scale = 0.1;
  profile.modbus.registers = {bt};
  return profile;
}

// A gateway answers with an exception while the device behind it restarts: each is a failed read,
// reported, and the session reads on over the same link.
TEST(SessionDriver, ModbusExceptionRepliesAreFailedReadsAndReadingGoesOn) {
  testing::ModbusTcpPeer gateway;
  gateway.set_holding(0, 1955);
  gateway.answer_exception(11, 3);
  auto profile = modbus_session_profile(ConnectorKind::modbus_tcp);
  profile.modbus.tcp_port = gateway.port();
  DriverRun run(profile, nullptr);  // the real connector
  ASSERT_TRUE(run.events().wait_count("roast:tick", 1, 20s));
  run.stop_and_wait();
  const auto errors = run.events().named("hardware:error");
  ASSERT_EQ(errors.size(), 3u);
  for (const auto& error : errors) {
    EXPECT_EQ(error.payload["kind"], "modbus_protocol");
    EXPECT_EQ(error.payload["detail"], "exception code 11");
  }
  EXPECT_DOUBLE_EQ(run.events().named("roast:tick").front().payload["btC"].get<double>(), 195.5);
  EXPECT_EQ(run.events().statuses(), (std::vector<std::string>{"connecting", "connected", "idle"}));
  EXPECT_EQ(run.snapshot().dropped_samples, 3u);
}

// A burst of noise on an RS-485 line: once it has passed, the session is back in step with the
// unit at its next request, rather than failing request after request on the noise still waiting.
TEST(SessionDriver, ModbusRtuGetsBackInStepAfterNoiseOnTheLine) {
  testing::ModbusRtuPeer unit;
  unit.set_holding(0, 1955);
  auto profile = modbus_session_profile(ConnectorKind::modbus_rtu);
  profile.serial.port = unit.device_path();
  profile.serial.baud_rate = 0;  // a pseudo-terminal: the line speed is left alone
  DriverRun run(profile, nullptr);
  ASSERT_TRUE(run.events().wait_count("roast:tick", 1, 20s));
  std::string noise(64 * 1024, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  unit.noise_to_program(noise);  // returns once the line has taken it all
  const auto errors_before = run.events().named("hardware:error").size();
  const auto ticks_after_noise = run.events().named("roast:tick").size() + 3;
  const bool resumed = run.events().wait_count("roast:tick", ticks_after_noise, 20s);
  run.stop_and_wait();
  EXPECT_TRUE(resumed) << "ticks: " << run.events().named("roast:tick").size();
  // At most the request under way when the noise ended fails.
  EXPECT_LE(run.events().named("hardware:error").size() - errors_before, 1u);
  for (const auto& status : run.events().statuses()) EXPECT_NE(status, "error");
}

// The page is told "connected" only once a broker has said so: with none listening, the session
// tries, reports each refusal and gives up without ever showing itself connected.
TEST(SessionDriver, AnMqttSessionWithNoBrokerNeverShowsConnected) {
  auto profile = quick_profile();
  profile.connector = ConnectorKind::mqtt;
  profile.reconnect.max_attempts = 2;
  profile.network.host = "127.0.0.1";
  profile.network.port = testing::free_loopback_port();
  profile.network.topic = "roaster/temps";
  profile.network.json_map = {{"bt", "Bean", "bt"}};
  DriverRun run(profile, nullptr);  // the real connector
  ASSERT_TRUE(run.ended_within(10s));
  EXPECT_EQ(run.events().statuses(), (std::vector<std::string>{"connecting", "connecting", "error"}));
  EXPECT_EQ(run.events().named("hardware:error").size(), 2u);
  EXPECT_EQ(run.snapshot().state, "connecting");
}

TEST(SessionDriver, RetryableErrorIsFatalWhenReconnectDisabled) {
  auto script = std::make_shared<ConnectorScript>();
  script->reads.push_back(ConnectorError{ConnectorErrorKind::disconnected, "gone"});
  auto profile = quick_profile();
  profile.reconnect.enabled = false;
  DriverRun run(profile, script);
  ASSERT_TRUE(run.ended_within(5s));
  EXPECT_EQ(run.events().statuses(), (std::vector<std::string>{"connecting", "connected", "error"}));
}

TEST(SessionDriver, UnavailableConnectorEndsBeforeConnecting) {
  auto profile = quick_profile();
  profile.connector = ConnectorKind::ble_gatt;
  DriverRun run(profile, nullptr);  // the real factory
  ASSERT_TRUE(run.ended_within(5s));
  const auto all = run.events().all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "hardware:error");
  EXPECT_EQ(all[0].payload["kind"], "missing_driver");
  EXPECT_EQ(all[0].payload["detail"], "ble_gatt driver is not available in this build");
  EXPECT_EQ(all[1].payload.dump(),
            R"({"connector":"ble_gatt","message":"[missing_driver] ble_gatt driver is not available in this build",)"
            R"("state":"error"})");
}

TEST(SessionDriver, WebSocketStatusName) {
  auto script = std::make_shared<ConnectorScript>();
  script->available = false;
  auto profile = quick_profile();
  profile.connector = ConnectorKind::web_socket;
  DriverRun run(profile, script);
  ASSERT_TRUE(run.ended_within(5s));
  EXPECT_EQ(run.events().named("hardware:status").at(0).payload["connector"], "websocket");
  EXPECT_EQ(run.events().named("hardware:error").at(0).payload["detail"],
            "websocket driver is not available in this build");
}

TEST(SessionDriver, MaxAttemptsOneGivesUpAfterOneConnect) {
  auto script = std::make_shared<ConnectorScript>();
  for (int i = 0; i < 5; ++i) script->connects.push_back(ConnectorError{ConnectorErrorKind::io, "refused"});
  auto profile = quick_profile();
  profile.reconnect.max_attempts = 1;
  DriverRun run(profile, script);
  ASSERT_TRUE(run.ended_within(5s));
  EXPECT_EQ(names(run.events().all()),
            (std::vector<std::string>{"status:connecting", "hardware:error", "status:error"}));
  EXPECT_EQ(run.events().named("hardware:status").back().payload["message"], "[io] refused");
  std::lock_guard lock(script->mutex);
  EXPECT_EQ(script->connect_calls, 1);
}

TEST(SessionDriver, ConnectFailuresBackOffThenRecover) {
  auto script = std::make_shared<ConnectorScript>();
  for (int i = 0; i < 3; ++i) script->connects.push_back(ConnectorError{ConnectorErrorKind::io, "refused"});
  script->reads.push_back(testing::sessions::one_bt_batch(100.0));
  auto profile = quick_profile();
  profile.reconnect.base_delay_ms = 20;
  profile.reconnect.max_delay_ms = 60;
  DriverRun run(profile, script);
  ASSERT_TRUE(run.events().wait_count("roast:tick", 1));
  run.stop_and_wait();
  std::lock_guard lock(script->mutex);
  ASSERT_GE(script->connect_times.size(), 4u);
  // Waits of 40, 60 and 60 ms follow the three failures.
  const auto gap = [&](int i) { return script->connect_times[i + 1] - script->connect_times[i]; };
  EXPECT_GE(gap(0), 40ms);
  EXPECT_GE(gap(1), 60ms);
  EXPECT_GE(gap(2), 60ms);
  // Still the first connection: "connecting" each time, and no reconnect counted.
  const auto statuses = run.events().statuses();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "connecting"), 4);
  EXPECT_EQ(run.snapshot().reconnects, 0u);
}

TEST(SessionDriver, LinkThatGivesNothingBacksOffInsteadOfSpinning) {
  auto script = std::make_shared<ConnectorScript>();
  script->read_after_script = [] {
    return ConnectorResult<SampleBatch>(ConnectorError{ConnectorErrorKind::disconnected, "peer closed"});
  };
  auto profile = quick_profile();
  profile.reconnect.base_delay_ms = 20;
  profile.reconnect.max_delay_ms = 80;
  profile.reconnect.max_attempts = 4;
  DriverRun run(profile, script);
  ASSERT_TRUE(run.ended_within(5s));  // gave up after four links that gave nothing
  std::lock_guard lock(script->mutex);
  EXPECT_EQ(script->connect_calls, 4);
  for (std::size_t i = 0; i + 1 < script->connect_times.size(); ++i) {
    EXPECT_GE(script->connect_times[i + 1] - script->connect_times[i], 40ms) << i;
  }
  EXPECT_EQ(run.events().statuses().back(), "error");
  EXPECT_EQ(run.snapshot().state, "disconnected");  // its link's last state: never "error"
}

// A message the device sent that cannot be read is reported and the session reads on, over the
// same link; a device that sends nothing else keeps being reported.
TEST(SessionDriver, UnreadableMessageIsReportedAndReadingGoesOn) {
  auto script = std::make_shared<ConnectorScript>();
  script->reads.push_back(ConnectorError{ConnectorErrorKind::parse_error, "bad JSON: syntax error"});
  script->reads.push_back(testing::sessions::one_bt_batch(150.0));
  script->reads.push_back(ConnectorError{ConnectorErrorKind::parse_error, "bad JSON: syntax error"});
  script->reads.push_back(ConnectorError{ConnectorErrorKind::parse_error, "bad JSON: syntax error"});
  script->read_after_script = [] { return ConnectorResult<SampleBatch>(testing::sessions::one_bt_batch(151.0)); };
  auto profile = quick_profile();
  profile.reconnect.enabled = false;  // not even a link fault: nothing to reconnect
  DriverRun run(profile, script);
  ASSERT_TRUE(run.events().wait_count("roast:tick", 2));
  run.stop_and_wait();
  EXPECT_EQ(run.events().statuses(), (std::vector<std::string>{"connecting", "connected", "idle"}));
  const auto errors = run.events().named("hardware:error");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].payload["kind"], "parse_error");
  EXPECT_EQ(run.snapshot().error_count, 3u);
  std::lock_guard lock(script->mutex);
  EXPECT_EQ(script->connect_calls, 1);
  EXPECT_EQ(script->disconnect_calls, 1);
}

TEST(SessionDriver, AttemptCounterResetsOnlyAfterReadings) {
  auto script = std::make_shared<ConnectorScript>();
  const ConnectorError drop{ConnectorErrorKind::disconnected, "peer closed"};
  // Two empty links, then one with a reading, then two empty links again: with a limit of three
  // the session survives because the reading reset the count.
  script->reads.push_back(drop);
  script->reads.push_back(drop);
  script->reads.push_back(testing::sessions::one_bt_batch(100.0));
  script->reads.push_back(drop);
  script->reads.push_back(drop);
  script->reads.push_back(drop);
  script->read_after_script = [] { return ConnectorResult<SampleBatch>(testing::sessions::one_bt_batch(101.0)); };
  auto profile = quick_profile();
  profile.reconnect.max_attempts = 3;
  DriverRun run(profile, script);
  ASSERT_TRUE(run.events().wait_count("roast:tick", 2));
  run.stop_and_wait();
  const auto statuses = run.events().statuses();
  EXPECT_EQ(statuses.back(), "idle");
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "error"), 0);
}

TEST(SessionDriver, StopDuringBackOffEndsWithIdle) {
  auto script = std::make_shared<ConnectorScript>();
  for (int i = 0; i < 5; ++i) script->connects.push_back(ConnectorError{ConnectorErrorKind::io, "refused"});
  auto profile = quick_profile();
  profile.reconnect.base_delay_ms = 10'000;
  DriverRun run(profile, script);
  ASSERT_TRUE(run.events().wait_count("hardware:error", 1));
  const auto started = std::chrono::steady_clock::now();
  run.stop_and_wait();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(run.events().statuses(), (std::vector<std::string>{"connecting", "idle"}));
  EXPECT_EQ(run.snapshot().state, "idle");
}

TEST(SessionDriver, NonPrimarySendsNoTicksButDiagnosticsAboutOnceASecond) {
  auto script = std::make_shared<ConnectorScript>();
  script->read_after_script = [] { return ConnectorResult<SampleBatch>(testing::sessions::one_bt_batch(120.0)); };
  auto timing = DriverRun::fast_timing();
  timing.diagnostics_every = 100ms;
  auto profile = quick_profile();
  profile.read_interval_ms = 20;
  DriverRun run(profile, script, /*primary=*/false, timing);
  ASSERT_TRUE(run.events().wait_count("hardware:diagnostics", 3));
  run.stop_and_wait();
  EXPECT_TRUE(run.events().named("roast:tick").empty());
  EXPECT_FALSE(run.events().named("hardware:samples").empty());
  const auto diag = run.events().named("hardware:diagnostics").back().payload;
  EXPECT_EQ(diag["state"], "connected");
  EXPECT_GE(diag["totalSamples"].get<int>(), 2);
  // Reads are at least 20 ms apart, so never more than about 50 a second.
  EXPECT_GT(diag["sampleRateHz"].get<double>(), 0.0);
  EXPECT_LE(diag["sampleRateHz"].get<double>(), 51.0);
}

TEST(SessionDriver, EmptyReadsCountAsDropped) {
  auto script = std::make_shared<ConnectorScript>();  // every read empty
  auto timing = DriverRun::fast_timing();
  timing.diagnostics_every = 50ms;
  auto profile = quick_profile();
  profile.read_interval_ms = 5;
  DriverRun run(profile, script, true, timing);
  // Waits for the count rather than for a time: a loaded machine may run fewer reads per period.
  const auto enough_dropped = [](const std::vector<SessionEventLog::Event>& events) {
    for (const auto& e : events) {
      if (e.name == "hardware:diagnostics" && e.payload["droppedSamples"].get<std::uint64_t>() > 3) return true;
    }
    return false;
  };
  ASSERT_TRUE(run.events().wait_until(enough_dropped, 10s));
  run.stop_and_wait();
  const auto snap = run.snapshot();
  EXPECT_GT(snap.dropped_samples, 3u);
  EXPECT_EQ(snap.total_samples, 0u);
  EXPECT_EQ(snap.sample_rate_hz, 0.0);
}

TEST(SessionDriver, ReadPeriodIsAtLeastFiftyMilliseconds) {
  auto script = std::make_shared<ConnectorScript>();
  auto profile = quick_profile();
  profile.read_interval_ms = 0;
  const auto started = std::chrono::steady_clock::now();
  DriverRun run(profile, script, true, SessionTiming{});  // the program's own steps
  std::this_thread::sleep_for(520ms);
  run.stop_and_wait();
  // A loaded machine may sleep past the 520 ms and stop late: the bound is the time that passed.
  const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::lock_guard lock(script->mutex);
  EXPECT_GE(script->read_calls, 2);
  EXPECT_LE(script->read_calls, passed / 50ms + 1) << "reads in " << passed.count() << " ms";  // never faster than one read per 50 ms
}

}  // namespace
}  // namespace quillmor::hardware
