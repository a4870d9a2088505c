#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "connections/connection_manager.hpp"
#include "connections/usb_serial_driver.hpp"
#include "support/event_recorder.hpp"
#include "support/scripted_tc4_device.hpp"

namespace quillmor::connections {
namespace {

using namespace std::chrono_literals;
using testing::EventRecorder;
using testing::ScriptedTc4Device;

// The driver on its own thread against a real port, with every wait shortened tenfold.
class PtyDriver {
 public:
  // stretch lengthens the read waits for tests that tell waits apart by their length.
  explicit PtyDriver(std::string port, milliseconds delay_unit = 20ms, milliseconds stop_slice = 10ms, int stretch = 1)
      : port_(std::move(port)) {
    settings_.open = system_link_opener(80ms * stretch);
    settings_.timings = DriverTimings{60ms, 20ms, 100ms * stretch, 100ms * stretch, delay_unit, stop_slice};
    thread_ = std::thread([this] { usb_serial_driver_loop(bus, port_, stop, settings_); });
  }
  ~PtyDriver() { stop_and_join(); }

  // How long the thread took to end once stopped.
  milliseconds stop_and_join() {
    const auto before = std::chrono::steady_clock::now();
    stop->store(true);
    if (thread_.joinable()) thread_.join();
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - before);
  }

  std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
  EventRecorder recorder{*bus};
  StopFlag stop = std::make_shared<std::atomic<bool>>(false);

 private:
  std::string port_;
  DriverSettings settings_;
  std::thread thread_;
};

std::size_t count_kind(const std::vector<std::string>& kinds, const std::string& kind) {
  return static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), kind));
}

TEST(UsbSerialPty, StreamsSamplesFromAScriptedRoasterAndStopsWithOneDisconnected) {
  ScriptedTc4Device device([](int i) -> std::optional<std::string> {
    if (i == 1) return "garbage\r\n";  // a rejected line between two readings
    return "21.5,180.2," + std::to_string(150 + i) + ".5,210.0,95.5,55.5,60.4\r\n";
  });
  PtyDriver driver(device.port_path());
  ASSERT_TRUE(driver.recorder.wait_for("roast:sample", 3, 5s));
  const auto took = driver.stop_and_join();
  EXPECT_LT(took, 1s);

  auto commands = device.commands();
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(commands[0], "UNITS;C");
  EXPECT_EQ(commands[1], "READ");

  auto samples = driver.recorder.named("roast:sample");
  const auto& first = samples[0].payload;
  EXPECT_EQ(first.at("etC"), 180.2);
  EXPECT_EQ(first.at("btC"), 150.5);
  EXPECT_EQ(first.at("inletC"), 210.0);
  EXPECT_EQ(first.at("stackC"), 95.5);
  EXPECT_EQ(first.at("gasPct"), 56);
  EXPECT_EQ(first.at("fanPct"), 60);
  EXPECT_EQ(first.at("rorCPerMin"), 0.0);
  // The second sample answers the third "READ"; its rate of rise is measured from the first.
  const auto& second = samples[1].payload;
  EXPECT_EQ(second.at("btC"), 152.5);
  const double dt = second.at("elapsedSeconds").get<double>() - first.at("elapsedSeconds").get<double>();
  EXPECT_GT(dt, 0.15);
  EXPECT_NEAR(second.at("rorCPerMin").get<double>(), 2.0 / dt * 60.0, 0.05);

  auto kinds = testing::connection_kinds(driver.recorder.events());
  EXPECT_EQ(kinds.front(), "connecting");
  EXPECT_EQ(kinds[1], "connected");
  EXPECT_EQ(count_kind(kinds, "disconnected"), 1u);
  EXPECT_EQ(kinds.back(), "disconnected");
  EXPECT_EQ(count_kind(kinds, "error"), 0u);
}

TEST(UsbSerialPty, SilentDeviceIsAskedEveryTwoReadTimeoutsAndSaysNothing) {
  ScriptedTc4Device device([](int) { return std::optional<std::string>(); });
  // Waits three times the usual test length: a loaded machine's late wake-up must not pass the
  // line deadline within the first wait.
  PtyDriver driver(device.port_path(), 20ms, 10ms, 3);
  ASSERT_TRUE(device.wait_for_reads(5, 10s));
  driver.stop_and_join();

  // Each poll waits for a byte twice (240 ms each) before its 300 ms deadline counts, so three polls
  // take about 1440 ms; a time-out read as an end of line would make them 900 ms.
  auto times = device.read_times();
  EXPECT_GE(times[4] - times[1], 1170ms);
  EXPECT_TRUE(driver.recorder.named("roast:sample").empty());
  EXPECT_EQ(testing::connection_kinds(driver.recorder.events()),
            (std::vector<std::string>{"connecting", "connected", "disconnected"}));
}

TEST(UsbSerialPty, UnplugReportsTheSessionErrorThenRetriesTheOpen) {
  auto device = std::make_unique<ScriptedTc4Device>(testing::answer_always("21.5,180.2,150.7\r\n"));
  const std::string path = device->port_path();
  PtyDriver driver(path);
  ASSERT_TRUE(driver.recorder.wait_for("roast:sample", 1, 5s));
  device->unplug();

  auto open_errors = [&](const std::vector<EventRecorder::Event>& events) {
    std::size_t n = 0;
    for (const auto& e : events) {
      if (e.name == "roast:connection" && e.payload.at("kind") == "error" &&
          e.payload.at("message").get<std::string>().rfind("open " + path + ": ", 0) == 0) {
        ++n;
      }
    }
    return n;
  };
  ASSERT_TRUE(driver.recorder.wait_until([&](const auto& events) { return open_errors(events) >= 2; }, 5s));
  driver.stop_and_join();

  auto events = driver.recorder.named("roast:connection");
  ASSERT_GE(events.size(), 7u);
  EXPECT_EQ(events[1].payload.at("kind"), "connected");
  EXPECT_EQ(events[2].payload.at("kind"), "error");
  const std::string session_error = events[2].payload.at("message");
  EXPECT_TRUE(session_error.rfind("serial read: ", 0) == 0 || session_error.rfind("write READ: ", 0) == 0)
      << session_error;
  EXPECT_EQ(events[3].payload.at("kind"), "connecting");
  // Two delay units after the session, then four after the first failed open.
  EXPECT_GE(events[3].at - events[2].at, 40ms);
  EXPECT_GE(events[5].at - events[4].at, 80ms);
  EXPECT_EQ(events.back().payload.at("kind"), "disconnected");
}

TEST(UsbSerialPty, StopDuringALongBackOffEndsWithinASlice) {
  PtyDriver driver("/dev/quillmor-no-such-port", 1000ms, 100ms);
  ASSERT_TRUE(driver.recorder.wait_for("roast:connection", 2, 5s));
  auto error = driver.recorder.named("roast:connection")[1].payload;
  EXPECT_EQ(error.at("kind"), "error");
  EXPECT_EQ(error.at("message").get<std::string>().rfind("open /dev/quillmor-no-such-port: ", 0), 0u)
      << error.at("message");
  std::this_thread::sleep_for(150ms);  // well inside the 2 s wait
  EXPECT_LT(driver.stop_and_join(), 500ms);
  EXPECT_EQ(testing::connection_kinds(driver.recorder.events()),
            (std::vector<std::string>{"connecting", "error", "disconnected"}));
}

// The feed letting go of its port for a hardware session: the roaster named by its own path and
// by a link to it, as /dev/serial/by-id names an adapter.
TEST(PortReleasePty, TheFeedLetsGoOfItsDeviceUnderAnyNameAndKeepsOtherDevices) {
  ScriptedTc4Device device([](int) { return std::optional<std::string>("21.5,180.2,150.5\r\n"); });
  DriverSettings settings;
  settings.open = system_link_opener(80ms);
  settings.timings = DriverTimings{60ms, 20ms, 100ms, 100ms, 20ms, 10ms};
  ConnectionManager manager(settings);
  auto bus = std::make_shared<EventBus>();
  EventRecorder recorder{*bus};

  const auto folder = std::filesystem::temp_directory_path() /
                      ("quillmor-port-release-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto link = folder / "by-id-roaster";
  std::filesystem::create_symlink(device.port_path(), link);

  ASSERT_TRUE(manager.start_usb(bus, device.port_path()).ok());
  ASSERT_TRUE(device.wait_for_reads(1, 5s));

  // Another device's name leaves the feed running.
  EXPECT_FALSE(manager.release_port((folder / "elsewhere").string()));
  EXPECT_EQ(manager.active_port(), device.port_path());

  // The same device under its link: the feed stops and the port opens for someone else.
  EXPECT_TRUE(manager.release_port(link.string()));
  EXPECT_EQ(manager.active_port(), std::nullopt);
  auto reopened = system_link_opener(80ms)(link.string());
  EXPECT_TRUE(reopened.ok()) << (reopened.ok() ? std::string() : reopened.error().one_line());

  EXPECT_FALSE(manager.release_port(device.port_path()));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillmor::connections
