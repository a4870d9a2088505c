/*
 * Runs one-off hardware jobs for the page: testing a profile, scanning MODBUS registers, searching
 * for devices and exporting diagnostics. The first three read and check their arguments in the
 * handler, then do the slow part on the blocking pool and answer through a responder. The test and
 * the scan release the serial port inside that slow part, just before they use it. The diagnostics
 * export does its work and answers within the handler itself.
 */
#include "commands/hardware_tools.hpp"

#include <exception>

#include "commands/connections.hpp"

#include "db/database.hpp"
#include "hardware/connectors/connector_factory.hpp"
#include "hardware/session/diagnostics_bundle.hpp"
#include "hardware/hardware_test.hpp"
#include "hardware/profile/profile_args.hpp"
#include "hardware/connectors/modbus/register_scan.hpp"
#include "hardware/session/supervisor.hpp"
#include "lib/app.hpp"
#include "lib/args.hpp"
#include "lib/clock.hpp"
#include "platform/pictures_dir.hpp"

namespace quillmor::commands {
namespace {

using namespace quillmor::hardware;

// Runs the blocking part on the blocking pool and answers from there, so a test or a scan that
// waits for seconds never holds one of the few workers. `join_phrase` names the task in the
// answer when the work fails unexpectedly.
template <class Work>
Result<Value> answer_after_blocking_work(Call& call, std::string join_phrase, Work work) {
  // Taken before the work is queued and copied into it, because `call` is only a reference and the
  // work can outlast this handler.
  Responder responder = call.answer_later();
  call.app->runtime.spawn_blocking([responder, join_phrase = std::move(join_phrase), work = std::move(work)]() mutable {
    // Once the handler has returned, nothing else would answer the page, so an exception must
    // become an answer here. In a scan, an exception saying "x" is sent as "scan task join: x"; an
    // ordinary error result goes out without that prefix.
    try {
      Result<Value> result = work();
      if (result) {
        responder.ok(result.value());
      } else {
        responder.err(result.error().display());
      }
    } catch (const std::exception& e) {
      responder.err(join_phrase + e.what());
    } catch (...) {
      responder.err(join_phrase + "the task failed");
    }
  });
  // The page's answer comes from the responder; this null only ends the handler.
  return Value(nullptr);
}

// Asks each listed connector kind in turn, using the default profile with just the connector
// changed. Results are joined in the order of the list. A new kind has to be added to that list to
// be searched.
Value discovered_devices() {
  Value devices = Value::array();
  for (auto kind : {ConnectorKind::simulated, ConnectorKind::usb_serial, ConnectorKind::phidget}) {
    HardwareProfile profile = default_hardware_profile();
    profile.connector = kind;
    auto connector = create_connector(profile);
    if (!connector->describe().supports_discovery) continue;
    auto found = connector->discover();
    // A kind whose search fails is skipped, so the others are still listed. If every search fails,
    // the answer is an empty array and not an error.
    if (!found) continue;
    for (const auto& device : found.value()) devices.push_back(discovery::device_to_json(device));
  }
  return devices;
}

}  // namespace

void register_hardware_tool_commands(CommandTable& table) {
  table.add("hardware_test", CommandClass::async, [](Call& call) -> Result<Value> {
    auto profile = profile_arg(call, "profile");
    return answer_after_blocking_work(call, "test task join: ", [app = call.app, profile]() -> Result<Value> {
      // Done on the pool because it can block while the feed's driver ends, and before the test
      // because the test may need the same port.
      release_port_for_hardware(*app, profile);
      return hardware_test_result_to_json(run_hardware_test(profile));
    });
  });

  table.add("hardware_register_scan", CommandClass::async, [](Call& call) -> Result<Value> {
    auto profile = profile_arg(call, "profile");
    const auto space = arg<std::string>(call, "space");
    const auto start = arg<std::uint16_t>(call, "start");
    const auto count = arg<std::uint16_t>(call, "count");
    const auto seconds = arg<std::uint64_t>(call, "seconds");
    // Checked before anything is queued, so a profile of the wrong kind is refused without
    // stopping the live feed.
    if (profile.connector != ConnectorKind::modbus_rtu && profile.connector != ConnectorKind::modbus_tcp) {
      return Error("register discovery is MODBUS-only");
    }
    RegisterScanRequest request;
    request.space = scan_register_space(space);
    request.start = start;
    // The count is limited with the start address in hand, so the scan may cover fewer registers
    // than the page asked for. The seconds are limited in the same way below.
    request.count = clamp_scan_count(count, start);
    request.seconds = clamp_scan_seconds(seconds);
    return answer_after_blocking_work(call, "scan task join: ", [app = call.app, profile, request]() -> Result<Value> {
      release_port_for_hardware(*app, profile);
      auto rows = run_register_scan(profile, request);
      if (!rows) return Error(rows.error().text());
      Value out = Value::array();
      for (const auto& row : rows.value()) out.push_back(register_scan_row_to_json(row));
      return out;
    });
  });

  table.add("hardware_discover", CommandClass::async, [](Call& call) -> Result<Value> {
    // The Phidget search waits for a board to attach; that wait belongs on the blocking pool.
    return answer_after_blocking_work(call, "discover task join: ", []() -> Result<Value> { return discovered_devices(); });
  });

  table.add("hardware_export_diagnostics", CommandClass::async, [](Call& call) -> Result<Value> {
    auto sup = state_arg<HardwareSupervisor>(call, "sup");
    const Json bundle = build_diagnostics_bundle(*sup, static_cast<std::uint64_t>(now_ms()));
    // The bundle is written to a "Quillmor" folder under Pictures; without a Pictures folder
    // nothing is written.
    auto pictures = platform::pictures_dir();
    if (!pictures) return Error("cannot resolve output directory");
    auto written = write_diagnostics_bundle(bundle, *pictures / "Quillmor", static_cast<std::uint64_t>(now_ms()));
    if (!written) return written.error();
    return Value(written->string());
  });
}

}  // namespace quillmor::commands
