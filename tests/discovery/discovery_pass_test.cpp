/*
 * Checks how successive port listings become stored devices and found or lost events. The fixture
 * tests hand invented listings to complete_scan_pass, which updates the service, publishes on the
 * bus and returns its counts. The recorder collects over a whole test, so later event totals
 * include those of earlier passes. The last test instead starts the real loop with a scripted
 * enumerator, and so waits for events and calls with a deadline.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "discovery/discovery_loop.hpp"
#include "discovery/discovery_service.hpp"
#include "support/event_recorder.hpp"

namespace quillmor::discovery {
namespace {

using namespace std::chrono_literals;
using testing::EventRecorder;

// UsbIdentity is filled by position: the manufacturer comes before the product, so the third value
// is the empty manufacturer and the product goes fourth.
EnumeratedPort listed_usb_port(std::string path, std::uint16_t vid, std::uint16_t pid,
                        std::optional<std::string> product = std::nullopt) {
  return {std::move(path), UsbIdentity{vid, pid, std::nullopt, std::move(product), std::nullopt}};
}

using Listing = Result<std::vector<EnumeratedPort>>;

// Sorting makes the result independent of the order in which a pass publishes its events. Repeats
// are kept, so a device reported twice would show.
std::vector<std::string> ids_of(const std::vector<EventRecorder::Event>& events, const std::string& name) {
  std::vector<std::string> ids;
  for (const auto& e : events) {
    if (e.name == name) ids.push_back(e.payload.at("id").get<std::string>());
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

class DiscoveryPass : public ::testing::Test {
 protected:
  // Listing is a Result, so a test can pass either a vector of ports or an Error and both take the
  // same path.
  PassCounts pass(Listing listing) { return complete_scan_pass(service, listing, bus); }
  std::vector<std::string> snapshot_ids() {
    std::vector<std::string> ids;
    for (const auto& d : service.snapshot()) ids.push_back(d.id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  EventBus bus;
  // The bus must be declared before the recorder that is built on it. Members are destroyed in
  // reverse, so the recorder goes first.
  EventRecorder recorder{bus};
  DiscoveryService service;
};

TEST_F(DiscoveryPass, ReportsFoundThenLostThenFoundAgain) {
  EXPECT_TRUE(service.snapshot().empty());
  // Three ports are listed but only two count: /dev/ttyS0 has no USB identity.
  auto first = pass(std::vector<EnumeratedPort>{listed_usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "TC4"),
                                                listed_usb_port("/dev/ttyACM0", 0x0483, 0x5741), {"/dev/ttyS0", {}}});
  EXPECT_EQ(first.found, 2u);
  EXPECT_EQ(first.total, 2u);
  EXPECT_EQ(ids_of(recorder.events(), "discovery:device-found"),
            (std::vector<std::string>{"usb-serial:/dev/ttyACM0", "usb-serial:/dev/ttyUSB0"}));
  EXPECT_EQ(snapshot_ids(), (std::vector<std::string>{"usb-serial:/dev/ttyACM0", "usb-serial:/dev/ttyUSB0"}));

  // The same devices again: nothing to say.
  auto second = pass(std::vector<EnumeratedPort>{listed_usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "TC4"),
                                                 listed_usb_port("/dev/ttyACM0", 0x0483, 0x5741)});
  EXPECT_EQ(second.found + second.lost, 0u);
  EXPECT_EQ(recorder.events().size(), 2u);

  // Unplugged: one lost event with the record as it was stored.
  pass(std::vector<EnumeratedPort>{listed_usb_port("/dev/ttyACM0", 0x0483, 0x5741)});
  auto lost = recorder.named("discovery:device-lost");
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].payload.at("id"), "usb-serial:/dev/ttyUSB0");
  EXPECT_EQ(lost[0].payload.at("displayName"), "FTDI FT232 \u2014 TC4");
  EXPECT_EQ(lost[0].payload.at("raw").at("usbProduct"), "TC4");
  EXPECT_EQ(snapshot_ids(), (std::vector<std::string>{"usb-serial:/dev/ttyACM0"}));

  // Plugged back in: found once more.
  pass(std::vector<EnumeratedPort>{listed_usb_port("/dev/ttyACM0", 0x0483, 0x5741), listed_usb_port("/dev/ttyUSB0", 0x0403, 0x6001)});
  // Two found events come from the first pass and one from the replug. The new one has no product
  // in its name because it is built from the current listing, not from the record that was lost.
  EXPECT_EQ(recorder.named("discovery:device-found").size(), 3u);
  EXPECT_EQ(recorder.named("discovery:device-found").back().payload.at("displayName"), "FTDI FT232");
}

// A port that is merely absent from a good listing is reported lost, so a failed listing has to be
// told apart from a short one. Its total still counts the two stored devices.
TEST_F(DiscoveryPass, FailedEnumerationKeepsKnownDevicesAndReportsNothing) {
  pass(std::vector<EnumeratedPort>{listed_usb_port("/dev/ttyUSB0", 0x0403, 0x6001), listed_usb_port("/dev/ttyUSB1", 0x1a86, 0x7523)});
  ASSERT_EQ(recorder.events().size(), 2u);

  auto failed = pass(Error("enumeration could not be set up"));
  EXPECT_EQ(failed.found, 0u);
  EXPECT_EQ(failed.lost, 0u);
  EXPECT_EQ(failed.total, 2u);
  EXPECT_EQ(recorder.events().size(), 2u);
  EXPECT_EQ(snapshot_ids(), (std::vector<std::string>{"usb-serial:/dev/ttyUSB0", "usb-serial:/dev/ttyUSB1"}));

  // The next good pass reports what really changed while the listing failed.
  auto good = pass(std::vector<EnumeratedPort>{listed_usb_port("/dev/ttyUSB1", 0x1a86, 0x7523)});
  // Zero found proves that ttyUSB1 stayed stored through the failure. Had the failed pass cleared
  // the devices, it would be found anew and ttyUSB0 could not be reported lost.
  EXPECT_EQ(good.found, 0u);
  EXPECT_EQ(good.lost, 1u);
  EXPECT_EQ(ids_of(recorder.events(), "discovery:device-lost"), (std::vector<std::string>{"usb-serial:/dev/ttyUSB0"}));
}

// Devices are told apart by id, which comes from the path. Within one listing the last entry for a
// path wins, so the single event carries "later".
TEST_F(DiscoveryPass, DuplicatePathsGiveOneDeviceAndChangedStringsNoEvent) {
  pass(std::vector<EnumeratedPort>{listed_usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "first"),
                                   listed_usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "later")});
  auto found = recorder.named("discovery:device-found");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].payload.at("raw").at("usbProduct"), "later");

  // Same id, new strings: silently replaced.
  pass(std::vector<EnumeratedPort>{listed_usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "renamed")});
  // The one event is still that of the first pass. The new string is visible only through the
  // snapshot.
  EXPECT_EQ(recorder.events().size(), 1u);
  auto devices = service.snapshot();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].raw.usb_product, "renamed");
}

// An enumerator whose answers the test sets; counts its calls.
class FakeEnumerator : public SerialPortEnumerator {
 public:
  // The time is stored before the first call throws, so the failed listing has an entry too:
  // times[0] is the failure, times[1] the immediate retry and times[2] the first pass after an
  // interval.
  Result<std::vector<EnumeratedPort>> list_ports() override {
    int n = ++calls;
    std::lock_guard lock(mutex);
    times.push_back(std::chrono::steady_clock::now());
    if (n == 1) throw std::runtime_error("udev went away");
    return ports;
  }
  std::atomic<int> calls{0};
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> times;
  std::vector<EnumeratedPort> ports{listed_usb_port("/dev/ttyUSB0", 0x0403, 0x6001)};
};

TEST(DiscoveryLoop, RunsTwoPassesAtOnceThenOnePerIntervalOnTheRuntime) {
  auto app = std::make_shared<App>();
  // Held by pointer so that the test can destroy the recorder before the application that owns the
  // event bus it is attached to.
  auto recorder_owner = std::make_unique<EventRecorder>(app->events);
  EventRecorder& recorder = *recorder_owner;
  auto enumerator = std::make_shared<FakeEnumerator>();
  const auto interval = 300ms;
  auto service = start_discovery(app, enumerator, DiscoveryLoopOptions{interval, 50ms});
  // The passes run in the background, so both answers are right: empty before the second pass has
  // finished, one device after it.
  EXPECT_TRUE(service->snapshot().empty() || service->snapshot().size() == 1u);

  // The first listing fails (an exception in the blocking job counts as a failed listing); the
  // second, immediate pass finds the device.
  ASSERT_TRUE(recorder.wait_for("discovery:device-found", 1, 5s));
  // The deadline keeps a stalled loop from hanging the test; the check after the wait then fails
  // instead.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (enumerator->calls < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_GE(enumerator->calls.load(), 3);
  {
    std::lock_guard lock(enumerator->mutex);
    // A timer never fires early: the third pass waits a whole interval after the second.
    EXPECT_GE(enumerator->times[2] - enumerator->times[1], interval - 10ms);
  }
  EXPECT_EQ(service->snapshot().size(), 1u);
  EXPECT_EQ(recorder.named("discovery:device-lost").size(), 0u);

  // Tearing the application down does not wait for the next interval.
  recorder_owner.reset();
  const auto before = std::chrono::steady_clock::now();
  app.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
}

}  // namespace
}  // namespace quillmor::discovery
