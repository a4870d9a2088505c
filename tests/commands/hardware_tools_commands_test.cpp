#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "hardware/session/supervisor.hpp"
#include "support/fake_phidget22.hpp"
#include "support/in_process_app.hpp"
#include "support/isolated_home.hpp"
#include "support/loopback_web_servers.hpp"
#include "support/modbus_peer.hpp"

namespace quillmor::hardware {
namespace {

using namespace std::chrono_literals;
using testing::InProcessApp;

class HardwareToolCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    HardwareSupervisor::Options options;
    options.timing.wait_step = 5ms;
    sup_ = std::make_shared<HardwareSupervisor>(options);
    core_.app()->states.manage(sup_);
    fake_phidget_reset();
  }
  void TearDown() override { core_.call("hardware_stop"); }

  InProcessApp::Answer test_profile(Json profile) { return core_.call("hardware_test", {{"profile", profile}}, 15s); }

  testing::IsolatedHome home_;
  InProcessApp core_;
  std::shared_ptr<HardwareSupervisor> sup_;
};

TEST_F(HardwareToolCommands, TestAnswersForAvailableMissingAndStaleTransports) {
  auto simulated = test_profile({{"connector", "simulated"}});
  ASSERT_TRUE(simulated.ok) << simulated.error();
  EXPECT_EQ(simulated.value["ok"], true);
  EXPECT_TRUE(simulated.value["error"].is_null());
  EXPECT_TRUE(simulated.value["errorCode"].is_null());
  ASSERT_EQ(simulated.value["samples"].size(), 4u);
  // Unmapped: the connector's own channel names and roles.
  EXPECT_EQ(simulated.value["samples"][0]["channelId"], "bt");
  EXPECT_EQ(simulated.value["samples"][0]["metric"], "custom");

  auto ble = test_profile({{"connector", "ble_gatt"}});
  ASSERT_TRUE(ble.ok);
  EXPECT_EQ(ble.value.dump(),
            R"({"error":"driver not available in this build","errorCode":"missing_driver","ok":false,"samples":[]})");

  testing::LoopbackHttpServer quiet([](const testing::SeenRequest&) { return testing::CannedResponse{200, "{}"}; });
  const auto start = std::chrono::steady_clock::now();
  auto stale = test_profile({{"connector", "http_polling"},
                             {"network", {{"url", quiet.url("/")}, {"jsonMap", {{{"channelId", "bt"}, {"channelName", "BT"}, {"path", "bt"}}}}}}});
  ASSERT_TRUE(stale.ok) << stale.error();
  EXPECT_EQ(stale.value["errorCode"], "stale");
  EXPECT_EQ(stale.value["error"], "connected but no data within test window");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1400ms);
  EXPECT_EQ(quiet.requests().size(), 5u);

  auto unmapped = test_profile({{"connector", "web_socket"}});
  ASSERT_TRUE(unmapped.ok);
  EXPECT_EQ(unmapped.value["error"], "[config] WebSocket profile has no JSON field map");
  EXPECT_EQ(unmapped.value["errorCode"], "config");

  EXPECT_FALSE(core_.call("hardware_test", Json::object()).ok);
}

TEST_F(HardwareToolCommands, TestReportsAReadError) {
  testing::LoopbackHttpServer broken([](const testing::SeenRequest&) { return testing::CannedResponse{500, "x"}; });
  auto answer = test_profile({{"connector", "http_polling"},
                              {"network", {{"url", broken.url("/")}, {"jsonMap", {{{"channelId", "bt"}, {"channelName", "BT"}, {"path", "bt"}}}}}}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value["error"], "[io] HTTP 500 from " + broken.url("/"));
  EXPECT_EQ(answer.value["errorCode"], "io");
}

TEST_F(HardwareToolCommands, RegisterScanWatchesTheModbusServer) {
  testing::ModbusTcpPeer peer;
  peer.set_holding(10, 5);
  peer.set_holding(11, 300);
  std::thread changer([&] {
    std::this_thread::sleep_for(600ms);
    peer.set_holding(10, 7);
    std::this_thread::sleep_for(1000ms);
    peer.set_holding(10, 5);
  });
  const Json profile = {{"connector", "modbus_tcp"},
                        {"timeoutMs", 500},
                        {"modbus", {{"tcpHost", "127.0.0.1"}, {"tcpPort", peer.port()}}}};
  auto answer = core_.call("hardware_register_scan",
                           {{"profile", profile}, {"space", "holding"}, {"start", 10}, {"count", 3}, {"seconds", 3}}, 15s);
  changer.join();
  ASSERT_TRUE(answer.ok) << answer.error();
  ASSERT_EQ(answer.value.size(), 3u);
  EXPECT_EQ(answer.value[0].dump(), R"({"address":10,"changed":true,"first":5,"last":5,"max":7,"min":5})");
  EXPECT_EQ(answer.value[1].dump(), R"({"address":11,"changed":false,"first":300,"last":300,"max":300,"min":300})");
  EXPECT_EQ(answer.value[2]["address"], 12);
  EXPECT_EQ(answer.value[2]["changed"], false);

  peer.set_input(0, 42);
  auto input = core_.call("hardware_register_scan",
                          {{"profile", profile}, {"space", "INPUT"}, {"start", 0}, {"count", 0}, {"seconds", 1}}, 15s);
  ASSERT_TRUE(input.ok) << input.error();
  ASSERT_EQ(input.value.size(), 1u);
  EXPECT_EQ(input.value[0]["first"], 42);
}

TEST_F(HardwareToolCommands, RegisterScanRefusals) {
  for (const char* kind : {"plc_gateway", "simulated", "http_polling"}) {
    auto answer = core_.call("hardware_register_scan", {{"profile", {{"connector", kind}}},
                                                         {"space", "holding"},
                                                         {"start", 0},
                                                         {"count", 1},
                                                         {"seconds", 2}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error(), "register discovery is MODBUS-only") << kind;
  }
  // Nobody listening: the open fails and its error is the answer.
  const auto port = testing::LoopbackHttpServer([](const testing::SeenRequest&) { return testing::CannedResponse{}; }).port();
  auto closed = core_.call("hardware_register_scan",
                           {{"profile", {{"connector", "modbus_tcp"}, {"modbus", {{"tcpHost", "127.0.0.1"}, {"tcpPort", port}}}}},
                            {"space", "holding"},
                            {"start", 0},
                            {"count", 1},
                            {"seconds", 2}});
  ASSERT_FALSE(closed.ok);
  EXPECT_TRUE(closed.error().starts_with("[io] 127.0.0.1:" + std::to_string(port) + ": ")) << closed.error();
}

TEST_F(HardwareToolCommands, DiscoverListsTheSimulatorAndAnAttachedPhidget) {
  fake_phidget_set_attached(1);
  fake_phidget_set_serial(9001);
  auto answer = core_.call("hardware_discover");
  ASSERT_TRUE(answer.ok) << answer.error();
  std::vector<std::string> ids;
  for (const auto& device : answer.value) ids.push_back(device["id"]);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), "sim:roaster");
  EXPECT_EQ(ids.back(), "phidget:9001");
}

TEST_F(HardwareToolCommands, DiagnosticsBundleWithoutSessionsAndWithoutSecrets) {
  auto empty = core_.call("hardware_export_diagnostics");
  ASSERT_TRUE(empty.ok) << empty.error();
  const std::filesystem::path path = empty.value.get<std::string>();
  EXPECT_EQ(path.parent_path().filename(), "Quillmor");
  EXPECT_TRUE(path.filename().string().starts_with("quillmor-diagnostics-"));
  const auto text = testing::read_text_file(path);
  EXPECT_NE(text.back(), '\n');
  const Json bundle = Json::parse(text);
  EXPECT_EQ(text, bundle.dump(2));
  EXPECT_TRUE(bundle["activeConnector"].is_null());
  EXPECT_TRUE(bundle["activeProfile"].is_null());
  EXPECT_EQ(bundle["app"], "quillmor-factory");
  EXPECT_EQ(bundle["appVersion"], "1.1.34");
  EXPECT_EQ(bundle["diagnostics"]["state"], "");
  EXPECT_EQ(bundle["sessions"], Json::array());
  EXPECT_TRUE(bundle["exportedAt"].is_number_unsigned());

  testing::LoopbackHttpServer device([](const testing::SeenRequest&) { return testing::CannedResponse{200, R"({"bt":1})"}; });
  const Json profile = {{"id", "user:7"},
                        {"connector", "http_polling"},
                        {"readIntervalMs", 50},
                        {"network",
                         {{"url", "http://user:pw@127.0.0.1:" + std::to_string(device.port()) + "/"},
                          {"authToken", "very-secret-token"},
                          {"headers", {"Authorization: Basic c2VjcmV0"}},
                          {"jsonMap", {{{"channelId", "bt"}, {"channelName", "BT"}, {"path", "bt"}}}}}}};
  ASSERT_TRUE(core_.call("hardware_start", {{"profile", profile}}).ok);
  auto running = core_.call("hardware_export_diagnostics");
  ASSERT_TRUE(running.ok) << running.error();
  const auto running_text = testing::read_text_file(running.value.get<std::string>());
  EXPECT_EQ(running_text.find("very-secret-token"), std::string::npos);
  EXPECT_EQ(running_text.find("c2VjcmV0"), std::string::npos);
  EXPECT_EQ(running_text.find(":pw@"), std::string::npos);
  const Json with_session = Json::parse(running_text);
  EXPECT_EQ(with_session["activeConnector"], "HttpPolling");
  EXPECT_EQ(with_session["activeProfile"]["id"], "user:7");
  EXPECT_EQ(with_session["sessions"].dump(), R"([{"connector":"HttpPolling","primary":true,"profileId":"user:7"}])");
}

}  // namespace
}  // namespace quillmor::hardware
