// From a line written on a serial device (a pseudo-terminal) to the "roast:tick" it produces,
// through the serial line connector, the session loop and the event bus. Reports the median and
// the 99th percentile of that latency.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hardware/session/supervisor.hpp"
#include "lib/app.hpp"

namespace {

using namespace quillmor;
using namespace quillmor::hardware;
using Clock = std::chrono::steady_clock;

// Plays the device's part by writing to the controller end of a pseudo-terminal while a supervised
// session reads the other end. Each line is timed from just before its write until this thread
// wakes on the tick, so the wake-up is part of the latency.
void serial_line_to_tick(benchmark::State& state) {
  constexpr int kLines = 200;
  int controller = -1;
  int device = -1;
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&controller, &device, name, &raw, nullptr) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  ::close(device);

  HardwareProfile profile = default_hardware_profile();
  profile.id = "bench:serial";
  profile.connector = ConnectorKind::usb_serial;
  profile.read_interval_ms = 50;
  profile.timeout_ms = 1000;
  // The session opens the device by the path openpty put in name; the descriptor for that end is
  // already closed.
  profile.serial.port = name;
  profile.serial.baud_rate = 0;
  profile.serial.dialect = LineDialect::csv_line;
  ChannelMap bt;
  bt.channel_id = "col0";
  bt.channel_name = "bt";
  bt.metric = ChannelMetric::bt;
  bt.calibration_slope = 1.0;
  profile.channels = {bt};

  for (auto _ : state) {
    auto app = std::make_shared<App>();
    std::mutex mutex;
    std::condition_variable ticked;
    std::atomic<long> ticks{0};
    app->events.subscribe([&](const std::string& event, const std::string&) {
      if (event != "roast:tick") return;
      // Counting under the mutex keeps a tick from slipping in between the waiter's test of the
      // count and its sleep, which would lose the wake-up.
      std::lock_guard lock(mutex);
      ticks.fetch_add(1);
      ticked.notify_all();
    });
    HardwareSupervisor sup;
    if (!sup.start(app, profile, true)) {
      state.SkipWithError("session did not start");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // connected and waiting on the line

    std::vector<double> latency_us;
    latency_us.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
      // Values run from 150.5 to 199.5 and then start again, so two lines in a row never carry the
      // same reading.
      const std::string line = std::to_string(150 + i % 50) + ".5\n";
      // Held from reading the count until wait_for releases it, so a tick caused by this write
      // cannot already be included in before.
      std::unique_lock lock(mutex);
      const long before = ticks.load();
      const auto written = Clock::now();
      if (::write(controller, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
      // Two seconds without a tick ends the sampling; the samples taken so far are still reported,
      // and the lines counter then shows fewer than 200.
      if (!ticked.wait_for(lock, std::chrono::seconds(2), [&] { return ticks.load() > before; })) break;
      latency_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - written).count());
      lock.unlock();
      // Past the loop's pacing wait, so that the next line meets a read already waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // The subscriber refers to mutex, ticked and ticks on this stack, so the sessions are stopped
    // while those still exist.
    sup.stop_all();
    std::sort(latency_us.begin(), latency_us.end());
    // The index is cut down to a whole number: with 200 samples the median is element 99 (from
    // 99.5) and p99 element 197 (from 197.01). The empty case comes first because size() - 1 would
    // wrap around.
    const auto pick = [&](double q) {
      return latency_us.empty() ? 0.0 : latency_us[static_cast<std::size_t>(q * (latency_us.size() - 1))];
    };
    state.counters["lines"] = static_cast<double>(latency_us.size());
    state.counters["median_us"] = pick(0.50);
    state.counters["p99_us"] = pick(0.99);
  }
  ::close(controller);
}
// One iteration is enough because the body takes its own 200 samples; the time reported for it
// includes the sleeps, so the counters hold the result.
BENCHMARK(serial_line_to_tick)->Name("SerialLineToTick")->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
