/*
 * Lets the page start, stop and inspect hardware sessions, all of which are kept by one shared
 * HardwareSupervisor. The handlers hold no state of their own: they read arguments, call the
 * supervisor, and turn its replies into JSON. Starting has one extra step, which is to take the
 * serial port back from the live feed first.
 */
#include "commands/hardware_sessions.hpp"

#include "commands/connections.hpp"
#include "hardware/profile/profile_args.hpp"
#include "hardware/session/supervisor.hpp"
#include "lib/args.hpp"

namespace quillmor::commands {

using hardware::HardwareSupervisor;

void register_hardware_session_commands(CommandTable& table) {
  table.add("hardware_start", CommandClass::async, [](Call& call) -> Result<Value> {
    auto sup = state_arg<HardwareSupervisor>(call, "sup");
    auto profile = hardware::profile_arg(call, "profile");
    // A call that leaves out "primary" starts a primary session; the page must send false to get a
    // secondary one.
    const bool primary = optional_arg<bool>(call, "primary").value_or(true);
    // Must come before start, or the feed could still hold the port that the session is about to
    // open. If start then fails, the feed has already been stopped and is not restarted here.
    release_port_for_hardware(*call.app, profile);
    if (auto started = sup->start(call.app, profile, primary); !started) return started.error();
    return Value(nullptr);
  });
  table.add("hardware_stop", CommandClass::async, [](Call& call) -> Result<Value> {
    auto sup = state_arg<HardwareSupervisor>(call, "sup");
    sup->stop_all();
    return Value(nullptr);
  });
  table.add("hardware_stop_one", CommandClass::async, [](Call& call) -> Result<Value> {
    auto sup = state_arg<HardwareSupervisor>(call, "sup");
    auto profile_id = arg<std::string>(call, "profileId");
    sup->stop_one(profile_id);
    return Value(nullptr);
  });
  table.add("hardware_sessions", CommandClass::async, [](Call& call) -> Result<Value> {
    auto sup = state_arg<HardwareSupervisor>(call, "sup");
    Value rows = Value::array();
    for (const auto& row : sup->list_sessions()) rows.push_back(hardware::session_summary_to_json(row));
    return rows;
  });
  table.add("hardware_status", CommandClass::async, [](Call& call) -> Result<Value> {
    auto sup = state_arg<HardwareSupervisor>(call, "sup");
    return hardware::status_reply_to_json(sup->status());
  });
  table.add("hardware_diagnostics", CommandClass::async, [](Call& call) -> Result<Value> {
    auto sup = state_arg<HardwareSupervisor>(call, "sup");
    return hardware::snapshot_to_json(sup->primary_or_any_diagnostics());
  });
}

}  // namespace quillmor::commands
