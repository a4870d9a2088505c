// (a) One tick through mapping, smoothing, rate of rise and JSON encoding, against encoding the
// same tick alone. (b) Sixteen simulated sessions at the shortest period: every period must get
// its read and every read must reach the bus; a read that misses its period counts as much as a
// lost event, and the spread of the read period is reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "hardware/connectors/simulator/simulated.hpp"
#include "hardware/session/live_processing.hpp"
#include "hardware/session/roast_tick.hpp"
#include "hardware/session/supervisor.hpp"
#include "lib/app.hpp"

namespace {

using namespace quillmor;
using namespace quillmor::hardware;
using Clock = std::chrono::steady_clock;

// The four maps are appended to whatever channels the default profile already holds. Smoothing is
// fixed at 0.3, so a change of the default does not shift the timings.
HardwareProfile simulator_profile() {
  HardwareProfile profile = default_hardware_profile();
  const std::pair<const char*, ChannelMetric> roles[] = {
      {"bt", ChannelMetric::bt}, {"et", ChannelMetric::et}, {"gas", ChannelMetric::gas}, {"fan", ChannelMetric::airflow}};
  for (auto [id, metric] : roles) {
    ChannelMap map;
    map.channel_id = id;
    map.channel_name = id;
    map.metric = metric;
    map.calibration_slope = 1.0;
    profile.channels.push_back(map);
  }
  profile.signal.smoothing = 0.3;
  return profile;
}

// Throws away 200 readings and returns the 201st, so the tick benchmarks work on a simulator that
// has been running and not on its first answer.
SampleBatch simulator_batch() {
  connectors::SimulatedConnector sim;
  (void)sim.connect();
  for (int i = 0; i < 200; ++i) (void)sim.read({});
  return std::move(sim.read({}).value());
}

void tick_pipeline_ours(benchmark::State& state) {
  const auto profile = simulator_profile();
  const auto batch = simulator_batch();
  TickBuilder builder(profile.signal);
  std::int64_t n = 0;
  for (auto _ : state) {
    // map_batch changes the batch in place, so each iteration starts from an unmapped copy;
    // otherwise the mapping would be applied again to its own output. The copying is part of the
    // measured time.
    SampleBatch copy = batch;
    map_batch(copy, profile, "simulated");
    // The elapsed time grows by 50 ms an iteration (50, 100, 150), because the builder is kept for
    // the whole run and a rate of rise needs time to pass between ticks.
    const auto tick = builder.build(copy, std::chrono::milliseconds(++n * 50), 1'700'000'000'000);
    auto text = tick_to_json(tick).dump();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(tick_pipeline_ours)->Name("TickPipeline/ours");

void tick_pipeline_reference(benchmark::State& state) {
  const auto profile = simulator_profile();
  auto batch = simulator_batch();
  // Mapping and building happen once, before the loop, which leaves only the encoding in the
  // measured time.
  map_batch(batch, profile, "simulated");
  TickBuilder builder(profile.signal);
  const auto tick = builder.build(batch, std::chrono::seconds(10), 1'700'000'000'000);
  for (auto _ : state) {
    auto text = tick_to_json(tick).dump();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(tick_pipeline_reference)->Name("TickPipeline/reference");

// A simulator that notes the instant of every read, to measure the period the loop keeps.
class TimedSimulator final : public Connector {
 public:
  // The vector is held by reference and written without a lock: it must outlive the connector, and
  // no two simulators may share one.
  explicit TimedSimulator(std::vector<Clock::time_point>& reads) : reads_(reads) {}
  ConnectorKind kind() const override { return inner_.kind(); }
  ConnectorInfo describe() const override { return inner_.describe(); }
  ConnectorResult<void> connect() override { return inner_.connect(); }
  void disconnect() override { inner_.disconnect(); }
  ConnectorResult<SampleBatch> read(SteadyInstant now) override {
    // Stores the instant the caller passes in, not the clock at this point, and does so before the
    // inner read, so a read that fails is counted too.
    reads_.push_back(now);
    return inner_.read(now);
  }
  std::optional<std::string> last_raw() const override { return inner_.last_raw(); }

 private:
  connectors::SimulatedConnector inner_;
  std::vector<Clock::time_point>& reads_;
};

void sixteen_sessions(benchmark::State& state) {
  constexpr int kSessions = 16;
  constexpr auto kPeriod = std::chrono::milliseconds(50);
  const char* env = std::getenv("QUILLMOR_BENCH_SOAK_SECONDS");
  // Whole seconds; text that is not a number becomes 0 and gives a run of no length.
  const auto duration = std::chrono::seconds(env ? std::atoi(env) : 60);

  for (auto _ : state) {
    auto app = std::make_shared<App>();
    // Relaxed order is enough for these counters, since no other data is published through them.
    std::atomic<long> sample_events{0}, tick_events{0};
    app->events.subscribe([&](const std::string& name, const std::string&) {
      if (name == "hardware:samples") sample_events.fetch_add(1, std::memory_order_relaxed);
      if (name == "roast:tick") tick_events.fetch_add(1, std::memory_order_relaxed);
    });
    // Sized once and never grown, because the simulators keep references to its elements and a
    // reallocation would invalidate them.
    std::vector<std::vector<Clock::time_point>> reads(kSessions);
    std::mutex next_mutex;
    int next = 0;
    HardwareSupervisor::Options options;
    options.make_connector = [&](const HardwareProfile&) {
      // The lock makes each call take a different slot, even if sessions ask for their connectors
      // from several threads.
      std::lock_guard lock(next_mutex);
      return std::make_unique<TimedSimulator>(reads[next++]);
    };
    // Declared after the vectors and the mutex, so it is destroyed before the things its
    // connectors and factory refer to.
    HardwareSupervisor sup(options);
    for (int i = 0; i < kSessions; ++i) {
      auto profile = simulator_profile();
      profile.id = "bench:" + std::to_string(i);
      profile.read_interval_ms = kPeriod.count();
      (void)sup.start(app, profile, i == 0);
    }
    std::this_thread::sleep_for(duration);
    // The sessions are stopped before the results are worked out, as the vectors are read below
    // without a lock.
    sup.stop_all();

    const double period_ms = static_cast<double>(kPeriod.count());
    // With the default 60 seconds this is 60,000 / 50 = 1,200 reads a session, or 19,200 for all
    // sixteen.
    const double expected_per_session = std::chrono::duration<double, std::milli>(duration).count() / period_ms;
    long total_reads = 0;
    // Periods in which a session made no read, and reads that came more than half a period late.
    double missed_periods = 0;
    long late_reads = 0;
    std::vector<double> deviation_ms;
    for (const auto& session : reads) {
      total_reads += static_cast<long>(session.size());
      // Clamped per session, so that an extra read in one cannot hide a missing one in another:
      // 1,198 reads count as 2 missed, 1,201 as 0 and not as -1.
      missed_periods += std::max(0.0, std::floor(expected_per_session) - static_cast<double>(session.size()));
      for (std::size_t i = 1; i < session.size(); ++i) {
        const auto gap = std::chrono::duration<double, std::milli>(session[i] - session[i - 1]).count();
        // Early and late reads weigh the same: gaps of 45 ms and 55 ms both deviate by 5 ms.
        deviation_ms.push_back(std::abs(gap - period_ms));
        // The limit is 75 ms. A skipped period leaves a gap of about 100 ms, so it can count here
        // as well as among the missed periods.
        if (gap > 1.5 * period_ms) ++late_reads;
      }
    }
    std::sort(deviation_ms.begin(), deviation_ms.end());
    // Needs the sorted list. The index is cut down to a whole number: among 101 gaps, 0.99 picks
    // index 99 and 1.0 the last one. Without any gap the result is 0, which also keeps size() - 1
    // from wrapping around.
    const auto pick = [&](double q) {
      return deviation_ms.empty() ? 0.0 : deviation_ms[static_cast<std::size_t>(q * (deviation_ms.size() - 1))];
    };
    const double lost_events = static_cast<double>(total_reads - sample_events.load());
    state.counters["reads_expected"] = kSessions * std::floor(expected_per_session);
    state.counters["reads"] = static_cast<double>(total_reads);
    state.counters["sample_events"] = static_cast<double>(sample_events.load());
    state.counters["lost_events"] = lost_events;
    state.counters["missed_periods"] = missed_periods;
    state.counters["late_reads"] = static_cast<double>(late_reads);
    // Anything above zero here is a fault: a lost event, a period without its read, a late read.
    state.counters["dropped"] = lost_events + missed_periods + static_cast<double>(late_reads);
    state.counters["primary_ticks"] = static_cast<double>(tick_events.load());
    state.counters["p50_deviation_ms"] = pick(0.50);
    state.counters["p99_deviation_ms"] = pick(0.99);
    state.counters["max_deviation_ms"] = pick(1.0);
  }
}
// One iteration already lasts the whole soak, so the count is fixed to keep the library from
// repeating it. Real time is used because the measuring thread mostly sleeps and uses hardly any
// CPU time.
BENCHMARK(sixteen_sessions)->Name("SixteenSessions50ms")->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
