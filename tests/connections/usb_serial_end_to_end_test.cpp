#include <gtest/gtest.h>

#include "support/headless_app.hpp"
#include "support/scripted_tc4_device.hpp"

namespace quillmor {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessApp;
using testing::IpcClient;

std::string next_connection_kind(IpcClient& ipc, std::chrono::milliseconds timeout) {
  auto event = ipc.wait_event("roast:connection", timeout);
  if (!event) return "(none)";
  return event->payload.at("kind").get<std::string>();
}

TEST(UsbSerialEndToEnd, StreamsAScriptedRoasterOverTheLoopbackHost) {
  testing::ScriptedTc4Device roaster([](int i) {
    return std::optional<std::string>("21.5,180.2," + std::to_string(150 + 2 * i) + ".5\r\n");
  });
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());

  auto devices = ipc.call("discovery_snapshot");
  ASSERT_TRUE(devices.ok) << devices.value;
  EXPECT_TRUE(devices.value.is_array());

  EXPECT_EQ(ipc.call("connection_active_port").value, nullptr);
  auto started = ipc.call("connection_start_usb", {{"port", roaster.port_path()}});
  ASSERT_TRUE(started.ok) << started.value;
  EXPECT_EQ(started.value, nullptr);
  EXPECT_EQ(ipc.call("connection_active_port").value, roaster.port_path());

  EXPECT_EQ(next_connection_kind(ipc, 5s), "connecting");
  EXPECT_EQ(next_connection_kind(ipc, 5s), "connected");
  auto first = ipc.wait_event("roast:sample", 5s);
  auto second = ipc.wait_event("roast:sample", 5s);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->payload.at("etC"), 180.2);
  EXPECT_EQ(first->payload.at("btC"), 150.5);
  EXPECT_EQ(first->payload.at("rorCPerMin"), 0.0);
  EXPECT_EQ(second->payload.at("btC"), 152.5);
  // One reading a second: READ goes out once a second and a reading is stamped when its answer arrives,
  // so an answer that comes late on a loaded machine shortens the gap to the next one.
  const double dt =
      second->payload.at("elapsedSeconds").get<double>() - first->payload.at("elapsedSeconds").get<double>();
  EXPECT_GE(dt, 0.5);
  EXPECT_LT(dt, 3.0);  // the next period's reading, even when a loaded machine wakes the driver late
  EXPECT_NEAR(second->payload.at("rorCPerMin").get<double>(), 2.0 / dt * 60.0, 0.05);
  EXPECT_EQ(roaster.commands().front(), "UNITS;C");

  auto stopped = ipc.call("connection_stop");
  ASSERT_TRUE(stopped.ok) << stopped.value;
  EXPECT_EQ(ipc.call("connection_active_port").value, nullptr);
  // The driver thread says goodbye in its own time; after that, nothing more comes.
  EXPECT_EQ(next_connection_kind(ipc, 5s), "disconnected");
  ipc.pump(300ms);
  std::vector<std::string> rest;
  while (auto event = ipc.wait_event("roast:connection", 0ms)) rest.push_back(event->payload.at("kind"));
  EXPECT_TRUE(rest.empty()) << rest.front();
}

}  // namespace
}  // namespace quillmor
