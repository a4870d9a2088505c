/*
 * Subscribes to a bus for the recorder's lifetime and stores each event with its payload parsed
 * and its arrival time. Emitting threads add events under the mutex and wake the waiting tests,
 * which check their condition over the whole list.
 */
#include "support/event_recorder.hpp"

namespace quillmor::testing {

EventRecorder::EventRecorder(EventBus& bus) : bus_(bus) {
  subscription_ = bus_.subscribe([this](const std::string& name, const std::string& payload) {
    std::function<void(const Event&)> hook;
    Event event{name, Json::parse(payload), std::chrono::steady_clock::now()};
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      // The hook is copied under the lock but called after its release, so it may itself call
      // events() or on_event() without a deadlock.
      hook = hook_;
    }
    changed_.notify_all();
    if (hook) hook(event);
  });
}

EventRecorder::~EventRecorder() { bus_.unsubscribe(subscription_); }

void EventRecorder::on_event(std::function<void(const Event&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<EventRecorder::Event> EventRecorder::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<EventRecorder::Event> EventRecorder::named(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<Event> out;
  for (const auto& e : events_) {
    if (e.name == name) out.push_back(e);
  }
  return out;
}

bool EventRecorder::wait_until(const std::function<bool(const std::vector<Event>&)>& done,
                               std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The condition is tested before waiting, so events that came earlier count. It runs with the
  // mutex held and must not call back into the recorder.
  return changed_.wait_for(lock, timeout, [&] { return done(events_); });
}

bool EventRecorder::wait_for(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) {
  return wait_until(
      [&](const std::vector<Event>& events) {
        std::size_t n = 0;
        // Each match adds 1, so names a, b, a give 2 for a.
        for (const auto& e : events) n += e.name == name;
        return n >= count;
      },
      timeout);
}

std::vector<std::string> connection_kinds(const std::vector<EventRecorder::Event>& events) {
  std::vector<std::string> kinds;
  for (const auto& e : events) {
    if (e.name == "roast:connection") kinds.push_back(e.payload.at("kind").get<std::string>());
  }
  return kinds;
}

}  // namespace quillmor::testing
