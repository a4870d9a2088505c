/*
 * Keeps one serial roaster session going after another until a shared stop flag is set. The outer
 * loop opens the port, sends the unit command and hands the link to a polling loop, which asks for
 * a reading, gathers the answer byte by byte, parses it and emits a sample. A failed open or
 * session becomes an error event, followed by a wait and a new attempt. Setting the flag ends both
 * loops, and a last disconnected event goes out.
 */
#include "connections/usb_serial_driver.hpp"

#include <algorithm>
#include <thread>

#include "connections/tc4_line.hpp"
#include "db/database.hpp"
#include "lib/clock.hpp"
#include "lib/logging.hpp"
#include "lib/text.hpp"
#include "lib/utf8.hpp"

namespace quillmor::connections {
namespace {

using Clock = std::chrono::steady_clock;

// The size is tested after a byte is added, so a returned line can hold 513 bytes. What follows of
// a longer line stays on the link for the next read.
constexpr std::size_t kMaxLineBytes = 512;

// One line of the device's answer, or the session error that ended the read.
struct LineRead {
  std::string bytes;
  std::optional<std::string> session_error;
};

// Only a failed read sets the session error. A newline, a pause, the deadline, the size limit and
// the stop flag all return the bytes gathered so far, which may be none.
LineRead read_line(SerialLink& link, const std::atomic<bool>& stop, milliseconds deadline_after) {
  LineRead line;
  line.bytes.reserve(64);
  const auto deadline = Clock::now() + deadline_after;
  while (Clock::now() < deadline && !stop.load()) {
    ByteRead read = link.read_byte();
    switch (read.status) {
      case ByteRead::Status::timed_out:
        // Silence before the first byte means the answer has not begun, so waiting goes on until
        // the deadline. Once bytes have arrived, a read timeout ends the line.
        if (line.bytes.empty()) continue;
        return line;
      case ByteRead::Status::failed:
        line.session_error = "serial read: " + read.error;
        return line;
      case ByteRead::Status::no_byte:
        return line;
      case ByteRead::Status::byte:
        if (read.value == '\n') return line;
        // Dropped so that answers ending in CR LF and in LF alone give the same bytes.
        if (read.value == '\r') continue;
        line.bytes.push_back(read.value);
        if (line.bytes.size() > kMaxLineBytes) return line;
        continue;
    }
  }
  return line;
}

float seconds_since(Clock::time_point start) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  return static_cast<float>(static_cast<double>(ns) / 1e9);
}

// Polls until the stop flag is seen (no error) or the session fails (its message).
std::optional<std::string> poll_loop(SerialLink& link, EventBus& events, const std::atomic<bool>& stop, const DriverSettings& settings,
                                     Clock::time_point connected_at) {
  const DriverTimings& timings = settings.timings;
  // Lives as long as one session. After a reconnect the first sample is built without a
  // predecessor, just as elapsed time starts again from zero.
  std::optional<PreviousSample> previous;
  while (!stop.load()) {
    const auto started = Clock::now();
    if (auto written = link.write_all("READ\n"); !written) return "write READ: " + written.error().one_line();
    (void)link.flush();

    LineRead line = read_line(link, stop, timings.line_deadline);
    if (line.session_error) return line.session_error;

    const std::string text = lossy_utf8(line.bytes);
    const float elapsed = seconds_since(connected_at);
    const std::vector<float> values = parse_usb_tc4_line(text);
    if (tc4_reading_accepted(values)) {
      auto now = now_ms();
      // A clock before the epoch gives a negative number, which the cast to unsigned would turn
      // into a huge timestamp; it is raised to 0 first.
      RoastSample sample =
          build_roast_sample(values, static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0)), elapsed, previous);
      events.emit("roast:sample", to_json(sample));
      // Reached for accepted readings alone, so after a skipped line the next sample is compared
      // with the last good one and its real elapsed time.
      previous = PreviousSample{sample.elapsed_seconds, sample.bt_c};
    } else if (auto trimmed = trim_unicode_whitespace(text); !trimmed.empty()) {
      log::debug(log::kUsbSerial, "unparseable TC4 line, skipped", {{"line", bounded_excerpt(trimmed)}});
    }

    const auto spent = Clock::now() - started;
    // The period runs from before the write, so reading time counts: with 1000 ms and 300 ms
    // spent, 700 ms are slept. If the period is already used up, the next request follows at once.
    // Rounding up keeps a remainder below one millisecond from becoming no wait.
    if (spent < timings.poll_period) {
      sleep_unless_stopped(std::chrono::ceil<milliseconds>(timings.poll_period - spent), stop, timings.stop_slice,
                           settings.sleep);
    }
  }
  return std::nullopt;
}

}  // namespace

void emit_connection_event(EventBus& events, ConnectionEventKind kind, const std::string& port,
                           std::optional<std::string> message) {
  events.emit("roast:connection", to_json(ConnectionEvent{kind, port, std::move(message)}));
}

void sleep_unless_stopped(milliseconds duration, const std::atomic<bool>& stop, milliseconds slice,
                          const Sleeper& sleep) {
  // A slice of zero or less would never shrink the duration, and the loop would run until stopped.
  // With 250 ms and a slice of 100 the sleeps are 100, 100 and 50.
  if (slice <= milliseconds::zero()) slice = milliseconds(1);
  while (duration > milliseconds::zero() && !stop.load()) {
    const auto step = std::min(duration, slice);
    sleep(step);
    duration -= step;
  }
}

void usb_serial_driver_loop(const std::shared_ptr<EventBus>& events, const std::string& port, const StopFlag& stop,
                            const DriverSettings& settings) {
  const DriverTimings& timings = settings.timings;
  // Repeated failures to open wait 2, 4, 8, 16 and then 20 units each time. A session that got as
  // far as opening the port sets the wait back to 2.
  int delay_seconds = 2;
  while (!stop->load()) {
    emit_connection_event(*events, ConnectionEventKind::connecting, port, std::nullopt);
    auto link = settings.open(port);
    if (!link) {
      std::string message = "open " + port + ": " + link.error().one_line();
      log::warn(log::kUsbSerial, "usb-serial open failed", {{"port", port}, {"error", link.error().one_line()}});
      emit_connection_event(*events, ConnectionEventKind::error, port, message);
    } else {
      // The board resets when the port opens; it only listens once it has started again. These
      // waits do not watch the stop flag.
      settings.sleep(timings.handshake_settle);
      (void)(*link)->write_all("UNITS;C\n");
      (void)(*link)->flush();
      settings.sleep(timings.handshake_tail);
      emit_connection_event(*events, ConnectionEventKind::connected, port, std::nullopt);
      log::info(log::kUsbSerial, "usb-serial roaster connected", {{"port", port}});
      const auto connected_at = Clock::now();

      if (!stop->load()) {
        if (auto failure = poll_loop(**link, *events, *stop, settings, connected_at)) {
          log::warn(log::kUsbSerial, "usb-serial session ended", {{"port", port}, {"error", *failure}});
          emit_connection_event(*events, ConnectionEventKind::error, port, *failure);
        }
      }
      // `link` stays in scope until the end of the iteration, so without this reset the old link
      // would be held through the reconnect wait.
      link.value().reset();
      delay_seconds = 2;
    }
    if (stop->load()) break;
    sleep_unless_stopped(delay_seconds * timings.delay_unit, *stop, timings.stop_slice, settings.sleep);
    delay_seconds = 2 * std::min(delay_seconds, 10);
  }
  emit_connection_event(*events, ConnectionEventKind::disconnected, port, std::nullopt);
  log::info(log::kUsbSerial, "usb-serial driver stopped", {{"port", port}});
}

}  // namespace quillmor::connections
