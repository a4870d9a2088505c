/*
 * Answers the page with the devices the shared discovery service currently holds, each turned into
 * JSON in the service's own order.
 */
#include "commands/discovery.hpp"

#include "discovery/discovery_service.hpp"
#include "lib/args.hpp"

namespace quillmor::commands {
namespace {

Result<Value> discovery_snapshot(Call& call) {
  auto service = state_arg<discovery::DiscoveryService>(call, "svc");
  // Starts as an array, so finding no devices answers [] rather than null.
  Value devices = Value::array();
  for (const auto& device : service->snapshot()) devices.push_back(discovery::device_to_json(device));
  return devices;
}

}  // namespace

void register_discovery_commands(CommandTable& table) {
  table.add("discovery_snapshot", CommandClass::async, discovery_snapshot);
}

}  // namespace quillmor::commands
