#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "hardware/session/session_diagnostics.hpp"
#include "hardware/session/signal_processing.hpp"
#include "hardware/session/thread_name.hpp"

namespace quillmor::hardware {
namespace {

using namespace std::chrono_literals;

struct BackoffCase {
  std::uint64_t base;
  std::uint64_t max;
  std::vector<std::uint64_t> waits;  // after the 1st, 2nd, ... consecutive failure
};

TEST(Backoff, DelayTable) {
  const BackoffCase cases[] = {
      {1000, 15000, {2000, 4000, 8000, 15000, 15000}},
      {500, 3000, {1000, 2000, 3000, 3000}},
      {5000, 1000, {5000, 5000, 5000}},  // a cap below the base: the base is the cap
      {0, 15000, {0, 0, 0}},
      {1, 1'000'000'000, {2, 4, 8, 16}},
  };
  for (const auto& c : cases) {
    const std::uint64_t cap = std::max(c.base, c.max);
    for (std::uint32_t attempt = 1; attempt <= c.waits.size(); ++attempt) {
      EXPECT_EQ(backoff_delay_ms(c.base, cap, attempt), c.waits[attempt - 1]) << c.base << "/" << c.max << " #" << attempt;
    }
  }
  // The exponent stops at 16.
  EXPECT_EQ(backoff_delay_ms(1, UINT64_MAX, 16), 65536u);
  EXPECT_EQ(backoff_delay_ms(1, UINT64_MAX, 40), 65536u);
  // An overflowing product takes the cap.
  EXPECT_EQ(backoff_delay_ms(std::numeric_limits<std::uint64_t>::max() / 2, 7, 2), 7u);
}

TEST(Backoff, AttemptLimitWrapsForZero) {
  EXPECT_EQ(attempt_limit(0), 4'294'967'295u);
  EXPECT_EQ(attempt_limit(1), 0u);
  EXPECT_EQ(attempt_limit(5), 4u);
}

TEST(Smoothing, FactorClampedAndFirstValuePassesThrough) {
  SmoothingMemory half(0.5);
  EXPECT_FLOAT_EQ(half.smooth("bt", 100.0f), 100.0f);
  EXPECT_FLOAT_EQ(half.smooth("bt", 110.0f), 105.0f);
  EXPECT_FLOAT_EQ(half.smooth("et", 200.0f), 200.0f);  // each name has its own memory

  EXPECT_DOUBLE_EQ(SmoothingMemory(5.0).factor(), 0.99);
  EXPECT_DOUBLE_EQ(SmoothingMemory(-1.0).factor(), 0.0);
  SmoothingMemory none(0.0);
  none.smooth("bt", 100.0f);
  EXPECT_FLOAT_EQ(none.smooth("bt", 110.0f), 110.0f);
}

TEST(RateOfRise, LeastSquaresSlopeOverWindow) {
  RorWindow window(15.0);
  EXPECT_FLOAT_EQ(window.add(0.0, 100.0), 0.0f);  // one pair: no slope yet
  EXPECT_FLOAT_EQ(window.add(1.0, 101.0), 60.0f);
  EXPECT_FLOAT_EQ(window.add(2.0, 102.0), 60.0f);
  // Old pairs leave the window: after a jump in rate, only the last 15 s count.
  for (int t = 3; t <= 40; ++t) window.add(t, 102.0 + (t - 2) * 2.0);
  EXPECT_NEAR(window.add(41.0, 102.0 + 39 * 2.0), 120.0f, 1e-3);
  EXPECT_LE(window.size(), 16u);

  RorWindow same_instant(1.0);
  same_instant.add(5.0, 100.0);
  EXPECT_FLOAT_EQ(same_instant.add(5.0, 120.0), 0.0f);  // degenerate spread of instants
  EXPECT_EQ(RorWindow(0.2).add(0.0, 1.0), 0.0f);        // window at least 1 s
}

TEST(SampleRate, RoundedReadsPerSecond) {
  const auto base = std::chrono::steady_clock::now();
  auto spread = [&](int n, std::chrono::nanoseconds span) {
    std::deque<SteadyInstant> q;
    for (int i = 0; i < n; ++i) q.push_back(base + span * i / (n - 1));
    return q;
  };
  EXPECT_DOUBLE_EQ(sample_rate_hz({}), 0.0);
  EXPECT_DOUBLE_EQ(sample_rate_hz({base}), 0.0);
  EXPECT_DOUBLE_EQ(sample_rate_hz({base, base}), 0.0);
  EXPECT_DOUBLE_EQ(sample_rate_hz(spread(11, 4s)), 2.5);
  EXPECT_DOUBLE_EQ(sample_rate_hz(spread(11, 3s)), 3.33);
  EXPECT_DOUBLE_EQ(sample_rate_hz(spread(3, 1600ms)), 1.25);  // 1.25 exactly
  EXPECT_DOUBLE_EQ(sample_rate_hz(spread(2, 8s)), 0.13);      // 0.125 rounds half away from zero
}

TEST(Diagnostics, SnapshotJsonKeysAndEmptyForm) {
  EXPECT_EQ(snapshot_to_json(empty_diagnostics_snapshot()).dump(),
            R"({"lastPacket":"","lastSampleMs":0,"sampleRateHz":0.0,"totalSamples":0,"droppedSamples":0,)"
            R"("reconnects":0,"errorCount":0,"lastError":null,"state":""})");
  SessionDiagnostics live;
  live.error_count = 2;
  live.last_error = "[io] boom";
  EXPECT_EQ(snapshot_to_json(diagnostics_snapshot(live)).dump(),
            R"({"lastPacket":"","lastSampleMs":0,"sampleRateHz":0.0,"totalSamples":0,"droppedSamples":0,)"
            R"("reconnects":0,"errorCount":2,"lastError":"[io] boom","state":"idle"})");
}

TEST(Diagnostics, LastPacketKeepsFirst240Characters) {
  EXPECT_EQ(truncate_last_packet("short"), "short");
  const std::string ascii(300, 'a');
  EXPECT_EQ(truncate_last_packet(ascii).size(), 240u);
  std::string accents;
  for (int i = 0; i < 250; ++i) accents += "\xC3\xA9";  // é, two bytes each
  const auto cut = truncate_last_packet(accents);
  EXPECT_EQ(cut.size(), 480u);  // 240 characters, not 240 bytes
}

TEST(Waiting, RoundsUpToStepsAndEndsEarlyOnStop) {
  std::atomic<bool> stop{false};
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_deadline_or_stop(stop, 30ms, 20ms));
  // At least the whole duration; a loaded machine may stretch the first step past it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

  std::thread stopper([&] {
    std::this_thread::sleep_for(30ms);
    stop = true;
  });
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(wait_deadline_or_stop(stop, 10s, 10ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  stopper.join();
  EXPECT_TRUE(wait_deadline_or_stop(stop, 0ms));
}

TEST(ThreadName, TruncatedTo15BytesOnCharacterBoundary) {
  EXPECT_EQ(os_thread_name("hw:Simulated:default"), "hw:Simulated:de");
  EXPECT_EQ(os_thread_name("hw:Udp:a"), "hw:Udp:a");
  // "hw:Mqtt:caf" + "é" ends at byte 13; "é" at byte 14-15 would be split at 15.
  EXPECT_EQ(os_thread_name("hw:Mqtt:cafe\xC3\xA9\xC3\xA9"), "hw:Mqtt:cafe\xC3\xA9");
  EXPECT_EQ(os_thread_name("hw:Mqtt:caf\xC3\xA9\xC3\xA9"), "hw:Mqtt:caf\xC3\xA9\xC3\xA9");
  EXPECT_EQ(os_thread_name("hw:Mqtt:cafe1\xC3\xA9"), "hw:Mqtt:cafe1\xC3\xA9");  // exactly 15
  EXPECT_EQ(os_thread_name("hw:Mqtt:cafe12\xC3\xA9"), "hw:Mqtt:cafe12");
}

}  // namespace
}  // namespace quillmor::hardware
