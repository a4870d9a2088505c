#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/headless_app.hpp"

namespace quillmor {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessApp;
using testing::IpcClient;

std::vector<IpcClient::Event> take(IpcClient& ipc, const std::string& name) {
  std::vector<IpcClient::Event> out;
  for (auto it = ipc.events().begin(); it != ipc.events().end();) {
    if (it->name == name) {
      out.push_back(*it);
      it = ipc.events().erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

// The real program streams the simulator's curve for the default profile over its socket.
TEST(AcquisitionEndToEnd, DefaultProfileStreamsTicksStatusAndDiagnostics) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());

  // The default profile with the simulator's channels given their roles, as a user maps them in
  // the profile editor: without a channel table every reading is "custom" and feeds no tick.
  const auto role = [](const char* id, const char* metric) {
    return nlohmann::json{{"channelId", id}, {"channelName", id}, {"metric", metric}, {"calibrationOffset", 0.0},
                          {"calibrationSlope", 1.0}, {"probeType", "k"}};
  };
  nlohmann::json profile{{"channels", {role("bt", "bt"), role("et", "et"), role("gas", "gas"), role("fan", "airflow")}}};
  auto started = ipc.call("hardware_start", {{"profile", profile}});
  ASSERT_TRUE(started.ok) << started.value;
  EXPECT_TRUE(started.value.is_null());
  ipc.pump(3200ms);

  auto statuses = take(ipc, "hardware:status");
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[0].payload, (nlohmann::json{{"state", "connecting"}, {"connector", "simulated"}, {"message", nullptr}}));
  EXPECT_EQ(statuses[1].payload["state"], "connected");

  auto ticks = take(ipc, "roast:tick");
  ASSERT_GE(ticks.size(), 2u);
  ASSERT_LE(ticks.size(), 5u);
  const auto& first = ticks[0].payload;
  EXPECT_DOUBLE_EQ(first["btC"].get<double>(), 200.0);  // the preheated drum
  EXPECT_NEAR(first["etC"].get<double>(), 151.01, 0.01);
  EXPECT_EQ(first["quality"], "simulated");
  EXPECT_EQ(first["gasPct"], 74);
  EXPECT_EQ(first["fanPct"], 40);
  EXPECT_DOUBLE_EQ(ticks[1].payload["btC"].get<double>(), 200.0);
  EXPECT_NEAR(ticks[1].payload["rorCPerMin"].get<double>(), 0.0, 1e-9);  // holding still until the charge
  EXPECT_GT(ticks[1].payload["elapsedSeconds"].get<double>(), first["elapsedSeconds"].get<double>());

  auto samples = take(ipc, "hardware:samples");
  ASSERT_FALSE(samples.empty());
  ASSERT_EQ(samples[0].payload.size(), 4u);
  EXPECT_EQ(samples[0].payload[0]["protocolType"], "simulated");

  auto diagnostics = take(ipc, "hardware:diagnostics");
  EXPECT_GE(diagnostics.size(), 1u);
  EXPECT_LE(diagnostics.size(), 4u);

  auto status = ipc.call("hardware_status");
  ASSERT_TRUE(status.ok);
  EXPECT_EQ(status.value["active"], true);
  EXPECT_EQ(status.value["connector"], "Simulated");
  EXPECT_EQ(status.value["profileId"], "default");
  EXPECT_EQ(status.value["diagnostics"]["state"], "connected");
  EXPECT_EQ(ipc.call("hardware_sessions").value,
            nlohmann::json::parse(R"([{"profileId":"default","connector":"Simulated","primary":true}])"));

  ASSERT_TRUE(ipc.call("hardware_stop").ok);
  auto idle = ipc.wait_event("hardware:status", 2s);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->payload["state"], "idle");
  EXPECT_EQ(ipc.call("hardware_sessions").value, nlohmann::json::array());

  // The shortest period: twenty ticks a second. The bare default profile maps no channel, so the
  // simulator's channels play their natural roles and its ticks carry bean and exhaust.
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", {{"readIntervalMs", 50}}}}).ok);
  auto bare = ipc.wait_event("roast:tick", 2s);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->payload["btC"].is_number());
  EXPECT_TRUE(bare->payload["etC"].is_number());
  EXPECT_EQ(bare->payload["quality"], "simulated");
  ipc.events().clear();
  ipc.pump(1000ms);
  const auto fast_ticks = take(ipc, "roast:tick").size();
  EXPECT_GE(fast_ticks, 10u);  // twenty on a quiet machine
  EXPECT_LE(fast_ticks, 22u);
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

// A reading's channels and its tick leave the core as one message, channels first: the page takes
// both in one task.
TEST(AcquisitionEndToEnd, EachReadingReachesThePageAsOneMessage) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", {{"readIntervalMs", 50}}}}).ok);

  int readings = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (readings < 3 && std::chrono::steady_clock::now() < deadline) {
    auto text = ipc.next_text(2s);
    ASSERT_TRUE(text) << "no message from the session";
    if (text->find("\"roast:tick\"") == std::string::npos && text->find("\"hardware:samples\"") == std::string::npos) continue;
    const auto message = nlohmann::json::parse(*text);
    ASSERT_TRUE(message.is_array()) << *text;
    ASSERT_EQ(message.size(), 2u) << *text;
    EXPECT_EQ(message[0]["event"], "hardware:samples");
    EXPECT_EQ(message[1]["event"], "roast:tick");
    ASSERT_EQ(message[0]["payload"].size(), 4u);
    EXPECT_EQ(message[0]["payload"][0]["channelId"], "bt");
    // The same reading: the tick carries its bean temperature to five decimals.
    EXPECT_NEAR(message[1]["payload"]["btC"].get<double>(), message[0]["payload"][0]["value"].get<double>(), 1e-4);
    ++readings;
  }
  EXPECT_EQ(readings, 3);
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

}  // namespace
}  // namespace quillmor
