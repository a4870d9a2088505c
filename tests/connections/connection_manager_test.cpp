/*
 * Exercises the connection manager directly through starts, restarts, overlapping starts and
 * stops, judged by its active port and by the connection events a recorder collects from the
 * shared bus. Each connection event names its port as host, so the helpers can tell the events of
 * two drivers apart. A start or stop returns only after the driver it replaces or ends has said
 * "disconnected", so that kind is counted right after the call. "connected" comes later from the
 * new driver's thread and has to be waited for.
 */
#include <gtest/gtest.h>

#include <thread>

#include "connections/connection_manager.hpp"
#include "support/event_recorder.hpp"
#include "support/fake_serial_link.hpp"

namespace quillmor::connections {
namespace {

using namespace std::chrono_literals;
using testing::EventRecorder;

// Keeps the order in which the events were recorded. The name is tested first because a sample's
// payload has no "host", and at() throws on a missing key.
std::vector<std::string> kinds_for(const std::vector<EventRecorder::Event>& events, const std::string& port) {
  std::vector<std::string> kinds;
  for (const auto& e : events) {
    if (e.name == "roast:connection" && e.payload.at("host") == port) kinds.push_back(e.payload.at("kind"));
  }
  return kinds;
}

std::size_t count_of(const std::vector<std::string>& kinds, const std::string& kind) {
  return static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), kind));
}

class ConnectionManagerTest : public ::testing::Test {
 protected:
  // A roaster on every port that answers each "READ" at once.
  static DriverSettings answering_settings() {
    auto shared = std::make_shared<testing::FakeSerialLink::Shared>();
    shared->answer = [](int) { return std::optional<std::string>("21.5,180.2,150.7\n"); };
    DriverSettings settings;
    settings.open = testing::fake_link_opener(shared);
    settings.timings = DriverTimings{20ms, 5ms, 20ms, 20ms, 10ms, 5ms};
    return settings;
  }

  // Counts from the start of the recording, not from the call. After a restart the caller must ask
  // for 2, since the first driver's "connected" would satisfy 1 at once.
  bool wait_connected(const std::string& port, std::size_t count = 1) {
    return recorder.wait_until(
        [&](const auto& events) { return count_of(kinds_for(events, port), "connected") >= count; }, 5s);
  }

  std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
  EventRecorder recorder{*bus};
};

TEST_F(ConnectionManagerTest, ActivePortFollowsStartAndStopEvenWhileOpeningFails) {
  DriverSettings settings;
  settings.open = [](const std::string&) -> Result<std::unique_ptr<SerialLink>> { return Error("No such device"); };
  // Shortens the back-off: the first retry comes after two units, here 20 ms.
  settings.timings.delay_unit = 10ms;
  ConnectionManager manager(settings);
  EXPECT_EQ(manager.active_port(), std::nullopt);

  ASSERT_TRUE(manager.start_usb(bus, "/dev/missing").ok());
  EXPECT_EQ(manager.active_port(), "/dev/missing");
  // Four events are two rounds of "connecting" and "error", so the port stays active across a
  // retry and not just until the first failure.
  ASSERT_TRUE(recorder.wait_for("roast:connection", 4, 5s));
  EXPECT_EQ(manager.active_port(), "/dev/missing");

  manager.stop_active_connection();
  EXPECT_EQ(manager.active_port(), std::nullopt);
  auto kinds = kinds_for(recorder.events(), "/dev/missing");
  EXPECT_EQ(count_of(kinds, "disconnected"), 1u);
  EXPECT_EQ(kinds.back(), "disconnected");

  // Stopping with nothing running is no error and says nothing.
  const auto before = recorder.events().size();
  manager.stop_active_connection();
  EXPECT_EQ(recorder.events().size(), before);
}

TEST_F(ConnectionManagerTest, StartingTheActivePortAgainRestartsItsDriver) {
  ConnectionManager manager(answering_settings());
  ASSERT_TRUE(manager.start_usb(bus, "/dev/ttyUSB0").ok());
  ASSERT_TRUE(wait_connected("/dev/ttyUSB0"));
  // A sample shows that the first driver is past its handshake and polling when the second start
  // interrupts it.
  ASSERT_TRUE(recorder.wait_for("roast:sample", 1, 5s));

  ASSERT_TRUE(manager.start_usb(bus, "/dev/ttyUSB0").ok());
  // The old driver had said "disconnected" (and closed its port) before the start returned.
  auto at_return = kinds_for(recorder.events(), "/dev/ttyUSB0");
  EXPECT_EQ(count_of(at_return, "disconnected"), 1u);
  ASSERT_TRUE(wait_connected("/dev/ttyUSB0", 2));
  auto kinds = kinds_for(recorder.events(), "/dev/ttyUSB0");
  auto disconnected = std::find(kinds.begin(), kinds.end(), "disconnected");
  ASSERT_NE(disconnected, kinds.end());
  // Taking three entries stays in range: the wait above saw the second "connected", which follows
  // "disconnected" and "connecting".
  EXPECT_EQ(std::vector<std::string>(disconnected, disconnected + 3),
            (std::vector<std::string>{"disconnected", "connecting", "connected"}));

  manager.stop_active_connection();
  // One from the driver the restart ended and one from the driver this stop ended.
  EXPECT_EQ(count_of(kinds_for(recorder.events(), "/dev/ttyUSB0"), "disconnected"), 2u);
}

TEST_F(ConnectionManagerTest, OverlappingStartsLeaveExactlyOneDriver) {
  ConnectionManager manager(answering_settings());
  for (int round = 0; round < 3; ++round) {
    // Each round has its own port names, because the recorder keeps the events of earlier rounds
    // and the exact counts below would include them.
    const std::string a = "/dev/a" + std::to_string(round), b = "/dev/b" + std::to_string(round);
    std::thread first([&] { EXPECT_TRUE(manager.start_usb(bus, a).ok()); });
    std::thread second([&] { EXPECT_TRUE(manager.start_usb(bus, b).ok()); });
    first.join();
    second.join();

    auto active = manager.active_port();
    ASSERT_TRUE(active == a || active == b);
    // Either start may come last, so the loser is worked out from the active port. It must have
    // been stopped exactly once, and the winner not at all.
    const std::string other = *active == a ? b : a;
    auto events = recorder.events();
    EXPECT_EQ(count_of(kinds_for(events, other), "disconnected"), 1u);
    EXPECT_EQ(count_of(kinds_for(events, *active), "disconnected"), 0u);
    ASSERT_TRUE(wait_connected(*active));

    manager.stop_active_connection();
    EXPECT_EQ(count_of(kinds_for(recorder.events(), *active), "disconnected"), 1u);
  }
}

}  // namespace
}  // namespace quillmor::connections
