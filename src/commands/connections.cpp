/*
 * These handlers start and stop the live USB-serial feed, and report its port, through one shared
 * ConnectionManager. Starting and stopping run on the blocking pool and answer from there, while
 * the port query answers at once. The hardware commands call release_port_for_hardware before they
 * open a port themselves, so the feed gives way to them.
 */
#include "commands/connections.hpp"

#include "lib/answer.hpp"
#include "connections/connection_manager.hpp"
#include "lib/args.hpp"

namespace quillmor::commands {
namespace {

using connections::ConnectionManager;

Result<Value> connection_start_usb(Call& call) {
  auto manager = state_arg<ConnectionManager>(call, "mgr");
  auto port = arg<std::string>(call, "port");
  // The driver keeps the application's event path alive for as long as it runs.
  std::shared_ptr<EventBus> events(call.app, &call.app->events);
  // The manager, event bus and port are captured by value, so the work needs nothing from `call`
  // once it runs on the pool.
  return answer_from_blocking_pool(call, [manager, events, port]() -> Result<Value> {
    if (auto started = manager->start_usb(events, port); !started) return started.error();
    return Value(nullptr);
  });
}

Result<Value> connection_stop(Call& call) {
  auto manager = state_arg<ConnectionManager>(call, "mgr");
  return answer_from_blocking_pool(call, [manager]() -> Result<Value> {
    manager->stop_active_connection();
    return Value(nullptr);
  });
}

Result<Value> connection_active_port(Call& call) {
  auto manager = state_arg<ConnectionManager>(call, "mgr");
  auto port = manager->active_port();
  if (!port) return Value(nullptr);
  return Value(*port);
}

}  // namespace

void release_port_for_hardware(const App& app, const hardware::HardwareProfile& profile) {
  // These three kinds go on to the port check. A modbus_tcp profile, for example, returns here
  // even if its serial.port is filled in.
  switch (profile.connector) {
    case hardware::ConnectorKind::usb_serial:
    case hardware::ConnectorKind::generic_vendor:
    case hardware::ConnectorKind::modbus_rtu: break;
    default: return;
  }
  if (profile.serial.port.empty()) return;
  if (auto manager = app.states.get<ConnectionManager>()) manager->release_port(profile.serial.port);
}

void register_connection_commands(CommandTable& table) {
  table.add("connection_start_usb", CommandClass::async, connection_start_usb);
  table.add("connection_stop", CommandClass::async, connection_stop);
  table.add("connection_active_port", CommandClass::async, connection_active_port);
}

}  // namespace quillmor::commands
