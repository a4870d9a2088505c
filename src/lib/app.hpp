#pragma once

#include <memory>

#include "lib/async_runtime.hpp"
#include "lib/command_table.hpp"
#include "lib/event_bus.hpp"
#include "lib/state_registry.hpp"

namespace quillmor {

// What the shell holds for the life of the process: the shared states, the event path to every
// web view, the async runtime and the command table.
struct App {
  StateRegistry states;
  EventBus events;
  CommandTable commands;
  // Last member: destroyed first, so no task outlives the states it uses.
  AsyncRuntime runtime;
};

}  // namespace quillmor
