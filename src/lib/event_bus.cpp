#include "lib/event_bus.hpp"

namespace quillmor {

int EventBus::subscribe(Listener listener) {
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
  const std::string event_name(name);
  std::lock_guard lock(mutex_);
  for (auto& [id, listener] : listeners_) listener(event_name, payload_json);
}

}  // namespace quillmor
