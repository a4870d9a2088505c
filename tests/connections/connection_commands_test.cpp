/*
 * Calls the connection and discovery commands by name through an in-process app, with a connection
 * manager whose driver talks to a fake serial link. The fixture registers the manager and the
 * discovery service as app states before a test makes its first call; the last test registers
 * neither and expects a handled command that answers an error. Driver events travel over the app's
 * event bus into a recorder, so a test can compare what a command answered with what the driver
 * had said by then.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "lib/answer.hpp"
#include "connections/connection_manager.hpp"
#include "discovery/discovery_service.hpp"
#include "support/event_recorder.hpp"
#include "support/fake_serial_link.hpp"
#include "support/in_process_app.hpp"

namespace quillmor::connections {
namespace {

using namespace std::chrono_literals;
using testing::EventRecorder;

class ConnectionCommands : public ::testing::Test {
 protected:
  // The body runs after the members below are built, so app and service are ready to use here.
  ConnectionCommands() {
    auto shared = std::make_shared<testing::FakeSerialLink::Shared>();
    shared->answer = [](int) { return std::optional<std::string>("21.5,180.2,150.7\n"); };
    DriverSettings settings;
    settings.open = testing::fake_link_opener(shared);
    // A slow handshake, so a stop has to wait for the driver.
    settings.timings = DriverTimings{150ms, 5ms, 20ms, 20ms, 10ms, 5ms};
    app.app()->states.manage(std::make_shared<ConnectionManager>(settings));
    app.app()->states.manage(service);
  }

  // Declared before the recorder, which is built from this app's event bus and is destroyed before
  // it.
  testing::InProcessApp app;
  std::shared_ptr<discovery::DiscoveryService> service = std::make_shared<discovery::DiscoveryService>();
  EventRecorder recorder{app.app()->events};
};

TEST_F(ConnectionCommands, StartActivePortAndStop) {
  auto port = app.call("connection_active_port");
  ASSERT_TRUE(port.ok);
  EXPECT_EQ(port.value, nullptr);

  // A missing port and a port of the wrong type are both refused before a driver starts, which the
  // null active port afterwards confirms.
  auto missing = app.call("connection_start_usb");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error().find("port"), std::string::npos) << missing.error();
  auto wrong = app.call("connection_start_usb", {{"port", 5}});
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(app.call("connection_active_port").value, nullptr);

  auto started = app.call("connection_start_usb", {{"port", "/dev/ttyUSB0"}});
  ASSERT_TRUE(started.ok) << started.error();
  EXPECT_EQ(started.value, nullptr);
  EXPECT_EQ(app.call("connection_active_port").value, "/dev/ttyUSB0");

  // The stop answers once the driver has said "disconnected", even in the middle of its handshake.
  auto stopped = app.call("connection_stop");
  ASSERT_TRUE(stopped.ok);
  EXPECT_EQ(stopped.value, nullptr);
  EXPECT_EQ(testing::connection_kinds(recorder.events()).back(), "disconnected");
  EXPECT_EQ(app.call("connection_active_port").value, nullptr);

  // The first stop waited for its driver to end, so no late event can change this count between
  // the two readings.
  const auto before = recorder.events().size();
  EXPECT_TRUE(app.call("connection_stop").ok);
  EXPECT_EQ(recorder.events().size(), before);
}

TEST_F(ConnectionCommands, BlockingWaitsLeaveTheWorkersFree) {
  // More waiting calls than the runtime has workers: they wait on the blocking pool, so a quick
  // asynchronous command still gets through.
  std::promise<void> release;
  // Shared, because eight calls wait on the same release and a plain future can't be copied into
  // each of them.
  std::shared_future<void> released = release.get_future().share();
  app.app()->commands.add("test_wait", CommandClass::async, [released](Call& call) {
    return answer_from_blocking_pool(call, [released]() -> Result<Value> {
      released.wait();
      return Value("done");
    });
  });
  std::vector<std::thread> waiting;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i) {
    waiting.emplace_back([&] {
      auto answer = app.call("test_wait");
      EXPECT_EQ(answer.value, "done");
      ++answered;
    });
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(app.call("connection_active_port", Json::object(), 2s).ok);
  // Zero shows that all eight calls were still waiting when the quick command got its answer.
  EXPECT_EQ(answered.load(), 0);
  // The release has to come before the joins, or they would wait forever on threads that are
  // themselves waiting for it.
  release.set_value();
  for (auto& t : waiting) t.join();
  EXPECT_EQ(answered.load(), 8);
}

TEST_F(ConnectionCommands, DiscoverySnapshotAnswersTheStoredDevices) {
  auto empty = app.call("discovery_snapshot");
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.value, Json::array());

  discovery::complete_scan_pass(
      *service, std::vector<discovery::EnumeratedPort>{{"/dev/ttyUSB0", discovery::UsbIdentity{0x0403, 0x6001}}},
      app.app()->events);
  auto one = app.call("discovery_snapshot");
  ASSERT_TRUE(one.ok);
  ASSERT_EQ(one.value.size(), 1u);
  EXPECT_EQ(one.value[0].at("id"), "usb-serial:/dev/ttyUSB0");
  EXPECT_EQ(one.value[0].at("confidence"), "probable");
  // 0x0403 is 4 * 256 + 3 = 1027: the vendor id goes out as a plain JSON number, not as
  // hexadecimal text.
  EXPECT_EQ(one.value[0].at("raw").at("usbVid"), 1027);
}

TEST(ConnectionCommandsWithoutStates, AnswerAnError) {
  testing::InProcessApp app;
  for (const char* name : {"connection_active_port", "connection_stop", "discovery_snapshot"}) {
    auto answer = app.call(name);
    EXPECT_TRUE(answer.handled) << name;
    EXPECT_FALSE(answer.ok) << name;
  }
}

}  // namespace
}  // namespace quillmor::connections
