#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/headless_app.hpp"
#include "support/loopback_web_servers.hpp"
#include "support/mosquitto_broker.hpp"

namespace quillmor {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessApp;
using testing::IpcClient;

nlohmann::json bt_channel() {
  return {{"channelId", "bt"}, {"channelName", "Bean"}, {"metric", "bt"}, {"calibrationOffset", 0.0},
          {"calibrationSlope", 1.0}, {"probeType", "k"}};
}

// The dotted path steps into nested objects: data.bt finds 187.5 in {"data": {"bt": 187.5}}.
nlohmann::json json_map() { return nlohmann::json::array({{{"channelId", "bt"}, {"channelName", "Bean"}, {"path", "data.bt"}}}); }

// Starts the profile and waits for a tick that carries a bean temperature.
std::optional<double> first_bean_temperature(IpcClient& ipc, const nlohmann::json& profile,
                                             std::chrono::milliseconds within = 5s) {
  auto started = ipc.call("hardware_start", {{"profile", profile}});
  // The ASSERT macros return without a value and so cannot be used in this function. After a
  // failed start it goes on and ends with nullopt.
  EXPECT_TRUE(started.ok) << started.value;
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    // Each wait is shorter than the deadline, and ticks without a numeric btC are skipped. The
    // last wait may overrun the deadline by up to 500 ms.
    auto tick = ipc.wait_event("roast:tick", 500ms);
    if (tick && tick->payload["btC"].is_number()) return tick->payload["btC"].get<double>();
  }
  return std::nullopt;
}

TEST(NetworkConnectorsEndToEnd, HttpWebSocketAndMqttProfilesStreamTicks) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());

  testing::LoopbackHttpServer http([](const testing::SeenRequest&) {
    return testing::CannedResponse{200, R"({"data": {"bt": 187.5}})"};
  });
  const nlohmann::json http_profile = {{"id", "user:http"}, {"connector", "http_polling"}, {"readIntervalMs", 100},
                                       {"channels", {bt_channel()}},
                                       {"network", {{"url", http.url("/live")}, {"jsonMap", json_map()}}}};
  auto http_bt = first_bean_temperature(ipc, http_profile);
  ASSERT_TRUE(http_bt);
  EXPECT_DOUBLE_EQ(*http_bt, 187.5);
  // Stopping here keeps the HTTP session from producing ticks while the WebSocket profile is under
  // test.
  ASSERT_TRUE(ipc.call("hardware_stop").ok);

  testing::LoopbackWebSocketServer ws;
  const nlohmann::json ws_profile = {{"id", "user:ws"}, {"connector", "web_socket"}, {"readIntervalMs", 50},
                                     {"timeoutMs", 200}, {"channels", {bt_channel()}},
                                     {"network", {{"url", ws.url("/")}, {"jsonMap", json_map()}}}};
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", ws_profile}}).ok);
  ASSERT_TRUE(ws.wait_for_client(5s));
  // Drops events queued so far, so that a late tick with the HTTP value 187.5 is not taken for a
  // WebSocket reading.
  ipc.events().clear();
  std::optional<double> ws_bt;
  // The text is sent again each round, since a tick may come before the reading has arrived.
  // Twenty waits of 500 ms bound the loop at about ten seconds.
  for (int i = 0; i < 20 && !ws_bt; ++i) {
    ws.send_text(R"({"data": {"bt": 191.25}})");
    auto tick = ipc.wait_event("roast:tick", 500ms);
    if (tick && tick->payload["btC"].is_number()) ws_bt = tick->payload["btC"].get<double>();
  }
  ASSERT_TRUE(ws_bt);
  EXPECT_DOUBLE_EQ(*ws_bt, 191.25);
  auto status = ipc.call("hardware_status");
  // The status gives a display name, not the "web_socket" key used in the profile.
  EXPECT_EQ(status.value["connector"], "WebSocket");
  // A silent WebSocket does not hold the session: stopping answers promptly.
  const auto stop_start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
  EXPECT_LT(std::chrono::steady_clock::now() - stop_start, 3s);

  testing::MosquittoBroker broker;
  ASSERT_TRUE(broker.running());
  const nlohmann::json mqtt_profile = {{"id", "user:mqtt"}, {"connector", "mqtt"}, {"readIntervalMs", 50},
                                       {"timeoutMs", 200}, {"channels", {bt_channel()}},
                                       {"network", {{"host", "127.0.0.1"}, {"port", broker.port()},
                                                    {"topic", "roaster/temps"}, {"jsonMap", json_map()}}}};
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", mqtt_profile}}).ok);
  // As above, leftover WebSocket ticks must not pass for MQTT readings.
  ipc.events().clear();
  std::optional<double> mqtt_bt;
  // A message sent before the session has subscribed is not delivered, so publishing is repeated
  // until a reading shows up.
  for (int i = 0; i < 20 && !mqtt_bt; ++i) {
    broker.publish("roaster/temps", R"({"data": {"bt": 199.0}})");
    auto tick = ipc.wait_event("roast:tick", 500ms);
    if (tick && tick->payload["btC"].is_number()) mqtt_bt = tick->payload["btC"].get<double>();
  }
  ASSERT_TRUE(mqtt_bt);
  EXPECT_DOUBLE_EQ(*mqtt_bt, 199.0);
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

// A publish over the packet limit drops the broker link: the session reports it in plain text
// and reconnects, and the status and diagnostics commands keep answering throughout.
TEST(NetworkConnectorsEndToEnd, MqttPublishOverThePacketLimitIsReportedAndTheSessionGoesOn) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  testing::MosquittoBroker broker;
  ASSERT_TRUE(broker.running());
  const nlohmann::json profile = {{"id", "user:mqtt"}, {"connector", "mqtt"}, {"readIntervalMs", 50},
                                  {"timeoutMs", 200}, {"channels", {bt_channel()}},
                                  {"network", {{"host", "127.0.0.1"}, {"port", broker.port()},
                                               {"topic", "roaster/temps"}, {"jsonMap", json_map()}}}};
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", profile}}).ok);
  ASSERT_TRUE(ipc.wait_event("hardware:status", 5s));
  // 1 type byte, 3 length bytes, 2 for the topic length, 13 for the topic and 20000 of payload
  // make 20019. The length field takes 3 bytes because the rest is over 16383.
  const std::string too_big = "mqtt: incoming packet of 20019 bytes exceeds the limit of 10240 bytes";
  std::optional<IpcClient::Event> error;
  // The first publishes may go out before the subscription exists, hence the repeats until the
  // error event arrives.
  for (int i = 0; i < 20 && !error; ++i) {
    ASSERT_TRUE(broker.publish("roaster/temps", std::string(20000, 'x')));
    error = ipc.wait_event("hardware:error", 500ms);
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->payload["kind"], "disconnected");
  EXPECT_EQ(error->payload["detail"], too_big);
  std::optional<IpcClient::Event> status;
  // Other states may be queued ahead, so they are skipped until "disconnected" appears. A wait
  // that runs out leaves status empty and ends the loop.
  do {
    status = ipc.wait_event("hardware:status", 5s);
  } while (status && status->payload["state"] != "disconnected");
  ASSERT_TRUE(status);

  for (const char* command : {"hardware_status", "hardware_diagnostics", "hardware_export_diagnostics"}) {
    auto answer = ipc.call(command);
    EXPECT_TRUE(answer.ok) << command << ": " << answer.value;
  }
  // The event carries kind and detail apart, while lastError joins them with the kind in brackets.
  EXPECT_EQ(ipc.call("hardware_status").value["diagnostics"]["lastError"], "[disconnected] " + too_big);

  // The session logs in again and readings flow.
  std::optional<double> bt;
  // Publishes sent while the link is down are missed, so they are repeated until the session has
  // subscribed again.
  for (int i = 0; i < 20 && !bt; ++i) {
    ASSERT_TRUE(broker.publish("roaster/temps", R"({"data": {"bt": 201.0}})"));
    auto tick = ipc.wait_event("roast:tick", 500ms);
    if (tick && tick->payload["btC"].is_number()) bt = tick->payload["btC"].get<double>();
  }
  ASSERT_TRUE(bt);
  EXPECT_DOUBLE_EQ(*bt, 201.0);
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

nlohmann::json phidget_profile() {
  const nlohmann::json channel = {{"channelId", "bt"}, {"serialNumber", 0}, {"hubPort", -1}, {"isHubPortDevice", false},
                                  {"channel", 0}, {"probeType", "k"}, {"dataIntervalMs", 100}};
  nlohmann::json profile = {{"id", "user:ph"}, {"connector", "phidget"}, {"readIntervalMs", 100}};
  profile["channels"] = nlohmann::json::array({bt_channel()});
  profile["phidget"] = {{"channels", nlohmann::json::array({channel})}};
  return profile;
}

TEST(NetworkConnectorsEndToEnd, PhidgetProfileStreamsFromTheFakeLibrary) {
  HeadlessApp::Options options;
  // The dynamic loader takes LD_LIBRARY_PATH from the environment at process start, so it must be
  // set in the options before the application is launched.
  options.env["LD_LIBRARY_PATH"] = QUILLMOR_FAKE_PHIDGET_DIR;
  options.env["FAKE_PHIDGET_TEMPERATURE"] = "176.5";
  // The profile gives serial number 0, so readings must arrive without it naming device 4242.
  options.env["FAKE_PHIDGET_SERIAL"] = "4242";
  HeadlessApp app(options);
  IpcClient ipc(app.port(), app.token());

  auto tested = ipc.call("hardware_test", {{"profile", phidget_profile()}}, 20s);
  ASSERT_TRUE(tested.ok) << tested.value;
  EXPECT_EQ(tested.value["ok"], true);
  EXPECT_EQ(tested.value["samples"][0]["value"], 176.5);

  auto found = ipc.call("hardware_discover", nlohmann::json::object(), 20s);
  ASSERT_TRUE(found.ok);
  // Only the last entry is checked, so other devices found on the machine may come before it.
  EXPECT_EQ(found.value.back()["id"], "phidget:4242");

  auto bt = first_bean_temperature(ipc, phidget_profile());
  ASSERT_TRUE(bt);
  EXPECT_DOUBLE_EQ(*bt, 176.5);

  auto bundle = ipc.call("hardware_export_diagnostics");
  ASSERT_TRUE(bundle.ok) << bundle.value;
  // The command answers with the path of the bundle. Only the fixed part is compared, not the
  // directory before it or the ending.
  const std::string path = bundle.value.get<std::string>();
  EXPECT_NE(path.find("/Quillmor/quillmor-diagnostics-"), std::string::npos) << path;
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

// The test and a session both say which library is missing, not that the build lacks a driver.
TEST(NetworkConnectorsEndToEnd, WithoutThePhidgetLibraryTheMissingLibraryIsNamed) {
  // No library path is set here, so the test counts on the machine having no Phidget library
  // installed.
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  // The second half is the system loader's own message, passed on unchanged, so the check depends
  // on its wording.
  const std::string missing =
      "the Phidget library libphidget22.so.0 could not be loaded: libphidget22.so.0: cannot open shared object file: "
      "No such file or directory";
  auto tested = ipc.call("hardware_test", {{"profile", phidget_profile()}}, 20s);
  // Two results are involved: the command itself succeeds, and the outcome of the hardware test is
  // the "ok" field inside its answer.
  ASSERT_TRUE(tested.ok) << tested.value;
  EXPECT_EQ(tested.value["errorCode"], "missing_driver");
  EXPECT_EQ(tested.value["error"], missing);
  EXPECT_EQ(tested.value["ok"], false);

  // The start command also succeeds without the library; the failure follows as an event, and the
  // session can still be stopped.
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", phidget_profile()}}).ok);
  auto error = ipc.wait_event("hardware:error", 5s);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->payload["kind"], "missing_driver");
  EXPECT_EQ(error->payload["detail"], missing);
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

}  // namespace
}  // namespace quillmor
