#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/event_bus.hpp"
#include "lib/json.hpp"

namespace quillmor::testing {

// Listens on an event bus and keeps every event with the time it arrived.
class EventRecorder {
 public:
  struct Event {
    std::string name;
    Json payload;
    std::chrono::steady_clock::time_point at;
  };

  explicit EventRecorder(EventBus& bus);
  ~EventRecorder();
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // Called for every event, on the emitting thread, after it is kept.
  void on_event(std::function<void(const Event&)> hook);

  std::vector<Event> events() const;
  std::vector<Event> named(const std::string& name) const;
  // Waits until `done` holds over the kept events.
  bool wait_until(const std::function<bool(const std::vector<Event>&)>& done, std::chrono::milliseconds timeout);
  // Waits until at least `count` events have that name.
  bool wait_for(const std::string& name, std::size_t count, std::chrono::milliseconds timeout);

 private:
  EventBus& bus_;
  int subscription_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::function<void(const Event&)> hook_;
};

// The `kind` of every "roast:connection" event, in order.
std::vector<std::string> connection_kinds(const std::vector<EventRecorder::Event>& events);

}  // namespace quillmor::testing
