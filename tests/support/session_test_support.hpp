/*
 * Lets a test script what a connector does and watch the events the app sends out. The event log
 * subscribes to the app's bus, stores each event under a mutex and wakes waiting tests. The
 * connector takes its outcomes from a script object that the test shares by pointer, so outcomes
 * can be added and call counts read while the connector is in use. Connecting, disconnecting and
 * reading hold the script's mutex, and a test that touches the queues or counters meanwhile must
 * hold it too.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hardware/connectors/base/connector.hpp"
#include "lib/app.hpp"
#include "lib/json.hpp"

namespace quillmor::testing::sessions {

// Keeps every event the bus delivers, in order, and lets a test wait for one.
class SessionEventLog {
 public:
  struct Event {
    std::string name;
    Json payload;
  };

  // Keeps a reference to the app and uses it again in the destructor, so the app must outlive the
  // log.
  explicit SessionEventLog(App& app) : app_(app) {
    id_ = app_.events.subscribe([this](const std::string& name, const std::string& payload) {
      std::lock_guard lock(mutex_);
      events_.push_back(Event{name, Json::parse(payload)});
      changed_.notify_all();
    });
  }
  // The callback captures `this`, so the subscription must end before the members are destroyed.
  ~SessionEventLog() { app_.events.unsubscribe(id_); }

  // Returns a copy, so the caller can walk through it without the lock while new events arrive.
  std::vector<Event> all() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Event> named(const std::string& name) const {
    std::vector<Event> out;
    for (auto& e : all()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  // Waits until the predicate holds over the events so far.
  bool wait_until(const std::function<bool(const std::vector<Event>&)>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before the first wait, so events that already came count. It runs
    // with the mutex held and must not call all(), named() or statuses(), which lock it again. On
    // timeout the result is its last value.
    return changed_.wait_for(lock, timeout, [&] { return done(events_); });
  }
  bool wait_count(const std::string& name, std::size_t count,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return wait_until(
        [&](const std::vector<Event>& events) {
          std::size_t n = 0;
          // Each comparison adds 0 or 1: for events a, b, a and the name a, n is 2. More than
          // `count` also ends the wait.
          for (auto& e : events) n += e.name == name;
          return n >= count;
        },
        timeout);
  }
  // "hardware:status" states in order, with other events left out.
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (auto& e : named("hardware:status")) out.push_back(e.payload["state"].get<std::string>());
    return out;
  }

 private:
  App& app_;
  int id_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// A connector that plays a script: queued connect and read outcomes; once a queue is empty,
// connects succeed and reads return empty batches.
struct ConnectorScript {
  std::mutex mutex;
  std::deque<hardware::ConnectorResult<void>> connects;
  std::deque<hardware::ConnectorResult<hardware::SampleBatch>> reads;
  // Called for each read once `reads` is empty. It runs with `mutex` held, so it must not lock
  // that itself.
  std::function<hardware::ConnectorResult<hardware::SampleBatch>()> read_after_script;  // optional
  int connect_calls = 0;
  int disconnect_calls = 0;
  int read_calls = 0;
  std::vector<std::chrono::steady_clock::time_point> connect_times;
  bool available = true;
};

class ScriptedConnector final : public hardware::Connector {
 public:
  explicit ScriptedConnector(std::shared_ptr<ConnectorScript> script) : script_(std::move(script)) {}

  hardware::ConnectorKind kind() const override { return hardware::ConnectorKind::tcp_socket; }
  hardware::ConnectorInfo describe() const override {
    hardware::ConnectorInfo info;
    info.transport = "scripted";
    info.available = script_->available;
    return info;
  }
  hardware::ConnectorResult<void> connect() override {
    std::lock_guard lock(script_->mutex);
    script_->connect_calls++;
    // Noted before the outcome is chosen, so failed attempts are recorded too.
    script_->connect_times.push_back(std::chrono::steady_clock::now());
    if (script_->connects.empty()) return {};
    // Each outcome is used once and is moved out before the pop destroys it. With an error and
    // then a success queued, the first call fails, the second succeeds, and the third succeeds
    // through the empty queue.
    auto next = std::move(script_->connects.front());
    script_->connects.pop_front();
    return next;
  }
  void disconnect() override {
    std::lock_guard lock(script_->mutex);
    script_->disconnect_calls++;
  }
  // The instant passed in is ignored; the queue alone decides the result.
  hardware::ConnectorResult<hardware::SampleBatch> read(hardware::SteadyInstant) override {
    std::lock_guard lock(script_->mutex);
    script_->read_calls++;
    if (script_->reads.empty()) {
      if (script_->read_after_script) return script_->read_after_script();
      return hardware::SampleBatch{};
    }
    auto next = std::move(script_->reads.front());
    script_->reads.pop_front();
    return next;
  }
  std::optional<std::string> last_raw() const override { return std::string("raw line"); }

 private:
  std::shared_ptr<ConnectorScript> script_;
};

// Builds a batch of exactly one sample of good quality: one_bt_batch(200.0, 3) carries the value
// 200.0 and sequence 3, and the other fields are fixed.
inline hardware::SampleBatch one_bt_batch(double value, std::uint64_t sequence = 0) {
  return {hardware::new_hardware_sample("dev", "scripted", "test", "bt", "BT", value, hardware::SampleQuality::ok,
                                        sequence)};
}

}  // namespace quillmor::testing::sessions
