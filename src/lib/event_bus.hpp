#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/json.hpp"

namespace quillmor {

// Events from any thread reach every listener (every web view) in the order they were emitted.
// Listeners must only queue the event for their own thread: they run under the bus's lock.
class EventBus {
 public:
  struct Emitted {
    std::string name;
    std::string payload_json;
  };
  using Listener = std::function<void(const std::string& name, const std::string& payload_json)>;
  // Gets the events of one emission together: one event, or the events of emit_group in order.
  using GroupListener = std::function<void(std::span<const Emitted> events)>;

  int subscribe(Listener listener);
  int subscribe_groups(GroupListener listener);
  void unsubscribe(int id);

  void emit(std::string_view name, const Value& payload);
  void emit(std::string_view name, const Json& payload);
  void emit_text(std::string_view name, std::string payload_json);
  // Events that belong together (the channels and the tick of one reading): a group listener gets
  // them as one, so a page hears them in one message; a plain listener gets each in turn.
  void emit_group(std::vector<Emitted> events);
  // Returns once every emission begun before the call has reached all its listeners. A listener
  // that hands an event on to another thread (a page's socket) may have done so before a later
  // listener of the same emission (the roast keeper) has it: a program that stops settles first,
  // so that what a page already heard is also kept.
  void settle();

 private:
  std::mutex mutex_;
  int next_id_ = 1;
  std::map<int, std::variant<Listener, GroupListener>> listeners_;
};

}  // namespace quillmor
