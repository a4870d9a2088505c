/*
 * Runs the USB serial driver loop against a fake link or an opener that fails, mostly on the
 * test's own thread and with recorded waits in place of real ones. Events published by the driver
 * reach a callback, which can note them in the timeline and sets the stop flag after a chosen
 * number of errors; without that the loop would go on retrying and the run would not return. One
 * test sleeps for real on a separate driver thread, because a rate of rise needs time to pass. The
 * last test checks the sliced wait by itself.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "connections/usb_serial_driver.hpp"
#include "support/event_recorder.hpp"
#include "support/fake_serial_link.hpp"

namespace quillmor::connections {
namespace {

using namespace std::chrono_literals;
using testing::EventRecorder;
using testing::FakeSerialLink;

// The driver's waits and events in the order they happened, all on the driver's thread. Waits are
// recorded, not slept, so the whole back-off schedule runs in an instant.
class Timeline {
 public:
  void wait(milliseconds d) {
    std::lock_guard lock(mutex_);
    entries_.push_back({false, d, {}});
  }
  void event(const std::string& kind) {
    std::lock_guard lock(mutex_);
    entries_.push_back({true, {}, kind});
  }
  // The total waited before each event, event by event.
  std::vector<std::pair<std::string, long>> waits_before_events() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, long>> out;
    // Adds up all waits since the last event, since one pause may be made of several: 1800 and
    // then 200 before "connected" gives 2000. Waits after the last event are left out.
    long waited = 0;
    for (const auto& e : entries_) {
      if (e.is_event) {
        out.emplace_back(e.kind, waited);
        waited = 0;
      } else {
        waited += static_cast<long>(e.duration.count());
      }
    }
    return out;
  }

 private:
  // Either an event with its kind or a wait with its duration; the other field stays empty.
  struct Entry {
    bool is_event;
    milliseconds duration;
    std::string kind;
  };
  // Mutable so that the const reader above can lock it too.
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

struct DriverRun {
  std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
  EventRecorder recorder{*bus};
  StopFlag stop = std::make_shared<std::atomic<bool>>(false);
  Timeline timeline;
  DriverSettings settings;

  DriverRun() {
    // The lambda holds this object's address, so a DriverRun must stay where it was built and not
    // be copied or moved.
    settings.sleep = [this](milliseconds d) { timeline.wait(d); };
    settings.timings.line_deadline = 30ms;
  }
  // Blocks the caller until the stop flag is set, so a test arranges its stop before calling this
  // or runs it on another thread.
  void run(const std::string& port) { usb_serial_driver_loop(bus, port, stop, settings); }
};

LinkOpener failing_opener(std::string reason) {
  return [reason](const std::string&) -> Result<std::unique_ptr<SerialLink>> { return Error(reason); };
}

TEST(UsbSerialDriver, FailedOpensBackOffTwoFourEightSixteenThenTwenty) {
  DriverRun r;
  r.settings.open = failing_opener("No such file or directory (os error 2)");
  int errors = 0;
  r.recorder.on_event([&](const EventRecorder::Event& e) {
    const std::string kind = e.payload.at("kind");
    r.timeline.event(kind);
    // The flag is set while the driver is still publishing its seventh error, before the back-off
    // that would follow.
    if (kind == "error" && ++errors == 7) r.stop->store(true);
  });
  r.run("/dev/ttyUSB9");

  auto events = r.recorder.named("roast:connection");
  // Seven tries give "connecting" and "error" each, and one "disconnected" ends the run: 7 * 2 + 1
  // = 15.
  ASSERT_EQ(events.size(), 15u);
  EXPECT_EQ(events[1].payload.at("message"), "open /dev/ttyUSB9: No such file or directory (os error 2)");
  EXPECT_EQ(events[1].payload.at("host"), "/dev/ttyUSB9");
  EXPECT_EQ(events.back().payload.at("kind"), "disconnected");
  EXPECT_EQ(events.back().payload.at("message"), nullptr);

  std::vector<long> delays;
  for (const auto& [kind, waited] : r.timeline.waits_before_events()) {
    // The first "connecting" has no wait before it and is left out, so seven tries leave six
    // delays. Doubling from 2 s would make the fifth 32 s, but it is capped at 20 s.
    if (kind == "connecting" && waited > 0) delays.push_back(waited);
  }
  EXPECT_EQ(delays, (std::vector<long>{2000, 4000, 8000, 16000, 20000, 20000}));
  // A stop seen right after a failure ends the thread without a further wait.
  EXPECT_EQ(r.timeline.waits_before_events().back(), (std::pair<std::string, long>{"disconnected", 0}));
}

TEST(UsbSerialDriver, SessionErrorRetriesAfterTwoSecondsThenBacksOff) {
  DriverRun r;
  auto shared = std::make_shared<FakeSerialLink::Shared>();
  shared->answer = [](int i) { return std::optional<std::string>("21.5,180.2," + std::to_string(150 + i) + "\r\n"); };
  int opens = 0;
  auto fake = testing::fake_link_opener(shared);
  r.settings.open = [&](const std::string& port) -> Result<std::unique_ptr<SerialLink>> {
    // Only the first open gets a link, so the session can start once and each retry after it fails
    // to open.
    if (opens++ == 0) return fake(port);
    return Error("No such file or directory (os error 2)");
  };
  int samples = 0, errors = 0;
  r.recorder.on_event([&](const EventRecorder::Event& e) {
    if (e.name == "roast:sample") {
      if (++samples == 2) {
        std::lock_guard lock(shared->mutex);
        // Makes a later read fail, which ends the session from inside; the sample count at the end
        // confirms that no third sample followed.
        shared->read_failure = "Input/output error (os error 5)";
      }
      // Returns before "kind" is looked up, as a sample's payload has none. Samples also stay out
      // of the timeline, so the waits between polls are added to the first "error", whose total is
      // not checked.
      return;
    }
    const std::string kind = e.payload.at("kind");
    r.timeline.event(kind);
    if (kind == "error" && ++errors == 3) r.stop->store(true);
  });
  r.run("/dev/ttyACM0");

  EXPECT_EQ(testing::connection_kinds(r.recorder.events()),
            (std::vector<std::string>{"connecting", "connected", "error", "connecting", "error", "connecting", "error",
                                      "disconnected"}));
  auto conn = r.recorder.named("roast:connection");
  EXPECT_EQ(conn[2].payload.at("message"), "serial read: Input/output error (os error 5)");
  EXPECT_EQ(conn[4].payload.at("message"), "open /dev/ttyACM0: No such file or directory (os error 2)");
  // The handshake waits 1.8 s and 0.2 s before "connected"; the port was closed before the retry.
  auto waits = r.timeline.waits_before_events();
  EXPECT_EQ(waits[1], (std::pair<std::string, long>{"connected", 2000}));
  EXPECT_EQ(waits[3], (std::pair<std::string, long>{"connecting", 2000}));
  // The session error took the 2 s step, so the failed open after it goes on to 4 s instead of
  // starting again at 2 s.
  EXPECT_EQ(waits[5], (std::pair<std::string, long>{"connecting", 4000}));
  // One close for the one link that was opened; the failed opens had nothing to close.
  EXPECT_EQ(shared->closes, 1);
  EXPECT_EQ(shared->written.front(), "UNITS;C\n");
  EXPECT_EQ(samples, 2);
}

TEST(UsbSerialDriver, FailedReadWriteEndsTheSession) {
  DriverRun r;
  auto shared = std::make_shared<FakeSerialLink::Shared>();
  shared->fail_writes = true;  // "UNITS;C" fails silently, "READ" ends the session
  r.settings.open = testing::fake_link_opener(shared);
  r.recorder.on_event([&](const EventRecorder::Event& e) {
    // Reads "kind" without checking the event's name: with every write failing there is no answer,
    // so no sample event can arrive here.
    if (e.payload.at("kind") == "error") r.stop->store(true);
  });
  r.run("/dev/ttyACM0");
  auto conn = r.recorder.named("roast:connection");
  // "connected" is still among the four events, because the failed units command doesn't stop the
  // handshake.
  ASSERT_EQ(conn.size(), 4u);
  EXPECT_EQ(conn[1].payload.at("kind"), "connected");
  EXPECT_EQ(conn[2].payload.at("message"), "write READ: Broken pipe");
  EXPECT_EQ(conn[3].payload.at("kind"), "disconnected");
}

TEST(UsbSerialDriver, SamplesCarryRateOfRiseAcrossRejectedLines) {
  DriverRun r;
  // Sleeps for real, since the rate divides by the time between samples and is 0 when they are too
  // close together.
  r.settings.sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
  r.settings.timings = DriverTimings{0ms, 0ms, 30ms, 30ms, 10ms, 5ms};
  auto shared = std::make_shared<FakeSerialLink::Shared>();
  // A reading, a rejected line, an empty answer, a line cut at 513 bytes, then a second reading.
  const std::string long_line = "1,100,150" + std::string(504, ' ') + ",9\n";
  shared->answer = [long_line](int i) -> std::optional<std::string> {
    switch (i) {
      case 0: return "21.5,180.2,150.7\r\n";
      case 1: return "21.5,999,150\r\n";
      case 2: return "\r\n";
      case 3: return long_line;
      case 4: return "21.5,181,160.7,210.0,95.5,55.5,60.4\n";
      // No further answers, so the driver polls on in silence and the sample count stays at three:
      // answers 0, 3 and 4. Answer 1 fails because 999 is above 700.
      default: return std::nullopt;
    }
  };
  r.settings.open = testing::fake_link_opener(shared);
  // Needs its own thread, as no callback sets the stop flag here; the test sets it once it has
  // seen three samples.
  std::thread driver([&] { r.run("/dev/ttyUSB0"); });
  ASSERT_TRUE(r.recorder.wait_for("roast:sample", 3, 5s));
  r.stop->store(true);
  driver.join();

  auto samples = r.recorder.named("roast:sample");
  ASSERT_EQ(samples.size(), 3u);
  const auto& first = samples[0].payload;
  // Comparing with the double 180.2 works because the payload carries the short decimal form, not
  // the widened float.
  EXPECT_EQ(first.at("etC"), 180.2);
  EXPECT_EQ(first.at("btC"), 150.7);
  EXPECT_EQ(first.at("rorCPerMin"), 0.0);
  EXPECT_EQ(first.at("inletC"), nullptr);
  // The overlong line was cut after 513 bytes, before its ",9".
  const auto& cut = samples[1].payload;
  EXPECT_EQ(cut.at("btC"), 150.0);
  EXPECT_EQ(cut.at("inletC"), nullptr);
  const auto& last = samples[2].payload;
  EXPECT_EQ(last.at("gasPct"), 56);
  EXPECT_EQ(last.at("fanPct"), 60);
  EXPECT_EQ(last.at("inletC"), 210.0);
  const double dt = last.at("elapsedSeconds").get<double>() - cut.at("elapsedSeconds").get<double>();
  ASSERT_GT(dt, 0.01);
  // The rate is measured from the cut line, the last accepted reading before this one. The gap
  // varies from run to run, so the expected value is computed from it: 10.7 degrees in 0.03 s
  // would be 21400 a minute.
  EXPECT_NEAR(last.at("rorCPerMin").get<double>(), (160.7 - 150.0) / dt * 60.0, 0.5);
  // A bound this high shows that the stamp is wall-clock time in milliseconds; seconds since the
  // epoch would be about a thousand times smaller.
  EXPECT_GT(last.at("timestampMs").get<std::uint64_t>(), 1'600'000'000'000u);
  // No "error" appears, so rejected, empty and overlong lines leave the session running.
  EXPECT_EQ(testing::connection_kinds(r.recorder.events()),
            (std::vector<std::string>{"connecting", "connected", "disconnected"}));
}

TEST(UsbSerialDriver, SleepUnlessStoppedWaitsInSlicesAndStopsAtOnce) {
  std::atomic<bool> stop{false};
  std::vector<milliseconds> slices;
  // The last slice is only what remains: 250 is 100 + 100 + 50.
  sleep_unless_stopped(250ms, stop, 100ms, [&](milliseconds d) { slices.push_back(d); });
  EXPECT_EQ(slices, (std::vector<milliseconds>{100ms, 100ms, 50ms}));
  slices.clear();
  // The flag is set during the third slice and seen before a fourth, so 3 of the 200 slices in 20
  // s are waited.
  sleep_unless_stopped(20000ms, stop, 100ms, [&](milliseconds d) {
    slices.push_back(d);
    if (slices.size() == 3) stop = true;
  });
  EXPECT_EQ(slices.size(), 3u);
}

}  // namespace
}  // namespace quillmor::connections
