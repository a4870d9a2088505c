#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace quillmor {

// Events from any thread reach every listener (every web view) in the order they were emitted.
// Listeners must only queue the event for their own thread: they run under the bus's lock.
class EventBus {
 public:
  using Listener = std::function<void(const std::string& name, const std::string& payload_json)>;

  int subscribe(Listener listener);
  void unsubscribe(int id);

  void emit(std::string_view name, const Value& payload);
  void emit(std::string_view name, const Json& payload);
  void emit_text(std::string_view name, std::string payload_json);

 private:
  std::mutex mutex_;
  int next_id_ = 1;
  std::map<int, Listener> listeners_;
};

}  // namespace quillmor
