/*
 * Delivers each event to the subscribers synchronously, on the thread that emits it. Both emit
 * overloads turn their payload into JSON text and go through emit_text to emit_group, which holds
 * the one mutex while it calls the listeners in ascending id order.
 */
#include "lib/event_bus.hpp"

namespace quillmor {

int EventBus::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  // Both kinds of listener draw from one counter and share one map, so unsubscribe needs only the
  // id.
  int id = next_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

int EventBus::subscribe_groups(GroupListener listener) {
  std::lock_guard lock(mutex_);
  int id = next_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void EventBus::unsubscribe(int id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void EventBus::emit(std::string_view name, const Value& payload) { emit_text(name, payload.dump()); }

void EventBus::emit(std::string_view name, const Json& payload) { emit_text(name, payload.dump()); }

void EventBus::emit_text(std::string_view name, std::string payload_json) {
  std::vector<Emitted> one;
  one.push_back(Emitted{std::string(name), std::move(payload_json)});
  emit_group(std::move(one));
}

void EventBus::emit_group(std::vector<Emitted> events) {
  if (events.empty()) return;
  std::lock_guard lock(mutex_);
  for (auto& [id, listener] : listeners_) {
    if (auto* each = std::get_if<Listener>(&listener)) {
      for (const auto& event : events) (*each)(event.name, event.payload_json);
    } else {
      std::get<GroupListener>(listener)(std::span<const Emitted>(events));
    }
  }
}

// emit_group keeps this mutex for its whole delivery, so getting it means no delivery is halfway.
void EventBus::settle() { std::lock_guard lock(mutex_); }

}  // namespace quillmor
