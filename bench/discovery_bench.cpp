// One discovery pass over 64 USB serial ports, against a bare map of the same 64 ids (the least a
// pass must build); and the latency from a TC4 answer written on a pseudo-terminal to its
// "roast:sample" event, against the same bytes merely crossing the pseudo-terminal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "connections/usb_serial_driver.hpp"
#include "discovery/discovery_service.hpp"

namespace {

using namespace quillmor;
using Clock = std::chrono::steady_clock;

// The generation shifts only the path numbers: with 64 ports, generation 0 gives ttyUSB0 to
// ttyUSB63 and generation 1 gives ttyUSB64 to ttyUSB127, while identities and serial numbers
// repeat. The four id pairs are dealt out in turn, 16 ports each.
std::vector<discovery::EnumeratedPort> fake_ports(int count, int generation) {
  static const std::uint16_t ids[][2] = {{0x0403, 0x6001}, {0x1a86, 0x7523}, {0x0483, 0x5741}, {0x2341, 0x0043}};
  std::vector<discovery::EnumeratedPort> ports;
  for (int i = 0; i < count; ++i) {
    const auto* id = ids[i % 4];
    ports.push_back({"/dev/ttyUSB" + std::to_string(i + generation * count),
                     discovery::UsbIdentity{id[0], id[1], "Maker", "Board " + std::to_string(i), "SN" + std::to_string(i)}});
  }
  return ports;
}

// A steady pass: the same 64 devices as last time, so nothing is announced.
void pass_steady_ours(benchmark::State& state) {
  EventBus bus;
  discovery::DiscoveryService service;
  const Result<std::vector<discovery::EnumeratedPort>> listing = fake_ports(64, 0);
  // This untimed pass makes the devices known to the service; without it the first timed pass
  // would meet them all as new.
  discovery::complete_scan_pass(service, listing, bus);
  for (auto _ : state) benchmark::DoNotOptimize(discovery::complete_scan_pass(service, listing, bus));
}

void pass_steady_reference(benchmark::State& state) {
  const auto ports = fake_ports(64, 0);
  for (auto _ : state) {
    std::unordered_map<std::string, std::string> map;
    // Builds a prefixed key and copies the path for each port, into a map made afresh in every
    // iteration.
    for (const auto& p : ports) map.insert_or_assign("usb-serial:" + p.path, p.path);
    benchmark::DoNotOptimize(map);
  }
}

// Every pass swaps all 64 devices for 64 others: 64 found and 64 lost events to one listener.
void pass_churn_ours(benchmark::State& state) {
  EventBus bus;
  std::size_t bytes = 0;
  bus.subscribe([&bytes](const std::string&, const std::string& payload) { bytes += payload.size(); });
  discovery::DiscoveryService service;
  const Result<std::vector<discovery::EnumeratedPort>> a = fake_ports(64, 0), b = fake_ports(64, 1);
  // The first pass takes b while the service still knows no device, so it has nothing to lose;
  // from the second pass on, a and b alternate and each replaces the other.
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(discovery::complete_scan_pass(service, flip ? a : b, bus));
    flip = !flip;
  }
  benchmark::DoNotOptimize(bytes);
}

// Holds both ends open for its whole life. On Linux the controller end reports a hang-up when no
// device end is open, so the descriptor kept here covers the time before the driver opens the path
// and after it closes it.
struct Pty {
  int controller = -1;
  int device = -1;
  std::string path;
  Pty() {
    char name[128] = {};
    termios raw{};
    // Raw mode passes bytes through unchanged. With the usual terminal settings the answer could
    // be echoed back to the controller and its line ending translated.
    cfmakeraw(&raw);
    if (openpty(&controller, &device, name, &raw, nullptr) != 0) std::abort();
    path = name;
  }
  ~Pty() {
    ::close(controller);
    ::close(device);
  }
};

const std::string kAnswer = "21.5,180.2,150.7,210.0,95.5,55.5,60.4\r\n";

// The driver polls as fast as it may; each answer's write time is matched with its event.
void sample_latency_ours(benchmark::State& state) {
  Pty pty;
  std::mutex mutex;
  std::condition_variable arrived;
  // The device thread writes this and the subscriber reads it, both under the mutex. It holds only
  // the latest answer's time, so the matching relies on one answer being under way at a time.
  Clock::time_point written{};
  Clock::duration latency{};
  bool have_event = false;

  auto bus = std::make_shared<EventBus>();
  bus->subscribe([&](const std::string& name, const std::string&) {
    if (name != "roast:sample") return;
    std::lock_guard lock(mutex);
    latency = Clock::now() - written;
    have_event = true;
    arrived.notify_all();
  });

  std::atomic<bool> stop_device{false};
  // Plays the instrument: collects bytes into lines and answers those that are exactly READ; other
  // commands are dropped without a reply.
  std::thread device([&] {
    std::string pending;
    while (!stop_device) {
      pollfd pfd{pty.controller, POLLIN, 0};
      // The 20 ms limit lets the loop look at stop_device again even when the driver sends
      // nothing.
      if (::poll(&pfd, 1, 20) <= 0) continue;
      char buf[64];
      ssize_t n = ::read(pty.controller, buf, sizeof buf);
      if (n <= 0) continue;
      pending.append(buf, static_cast<std::size_t>(n));
      std::size_t end;
      // One read may bring part of a command or several. "REA" stays in pending until "D" and the
      // newline follow, and a chunk with two lines goes through this loop twice.
      while ((end = pending.find('\n')) != std::string::npos) {
        const bool read = pending.compare(0, end, "READ") == 0;
        pending.erase(0, end + 1);
        if (!read) continue;
        {
          // The time is taken before the write, since the event could otherwise arrive before its
          // own start time. The lock is released before writing, so the subscriber is not held up
          // by it.
          std::lock_guard lock(mutex);
          written = Clock::now();
        }
        (void)!::write(pty.controller, kAnswer.data(), kAnswer.size());
      }
    }
  });

  connections::DriverSettings settings;
  settings.open = connections::system_link_opener(std::chrono::milliseconds(800));
  settings.timings = connections::DriverTimings{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                                std::chrono::milliseconds(1), std::chrono::milliseconds(1000),
                                                std::chrono::milliseconds(10), std::chrono::milliseconds(1)};
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread driver([&] { connections::usb_serial_driver_loop(bus, pty.path, stop, settings); });

  for (auto _ : state) {
    std::unique_lock lock(mutex);
    // Clears an event that came between iterations, so the wait below is for a new one.
    have_event = false;
    // The predicate guards against spurious wake-ups, and the 5 second limit turns a silent driver
    // into an error. The break still leads to the joins below.
    if (!arrived.wait_for(lock, std::chrono::seconds(5), [&] { return have_event; })) {
      state.SkipWithError("no sample");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(latency).count());
  }
  // The driver stops first, while the device can still answer a read under way. Both threads are
  // joined before the locals they refer to go out of scope.
  stop->store(true);
  driver.join();
  stop_device = true;
  device.join();
}

// The same answer crossing the pseudo-terminal to a reader waiting in poll().
void sample_latency_reference(benchmark::State& state) {
  Pty pty;
  for (auto _ : state) {
    const auto start = Clock::now();
    (void)!::write(pty.controller, kAnswer.data(), kAnswer.size());
    std::size_t got = 0;
    char buf[128];
    // The answer may arrive in pieces: if the first read brings 20 of its 39 bytes, the loop goes
    // on for the other 19.
    while (got < kAnswer.size()) {
      pollfd pfd{pty.device, POLLIN, 0};
      ::poll(&pfd, 1, 1000);
      ssize_t n = ::read(pty.device, buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

}  // namespace

BENCHMARK(pass_steady_ours)->Name("discovery_pass_64_ports/ours");
BENCHMARK(pass_steady_reference)->Name("discovery_pass_64_ports/reference");
BENCHMARK(pass_churn_ours)->Name("discovery_pass_64_ports_all_changed");
// Manual time counts only the latency, not the wait for the next request. The fixed count keeps
// the library from adding iterations until these short times fill its minimum.
BENCHMARK(sample_latency_ours)->Name("tc4_answer_to_sample/ours")->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(sample_latency_reference)
    ->Name("tc4_answer_to_sample/reference")
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
