/*
 * Runs a one-shot check of a connector and shapes the outcome for a JSON reply. The profile
 * overload builds the connector and hands it to the other overload, which goes through
 * availability, connect and a bounded series of reads. The failure helpers bring early exits into
 * the same result type.
 */
#include "hardware/hardware_test.hpp"

#include <thread>

#include "hardware/connectors/connector_factory.hpp"

namespace quillmor::hardware {
namespace {

HardwareTestResult failure(std::string error, std::string code) {
  HardwareTestResult result;
  result.error = std::move(error);
  result.error_code = std::move(code);
  return result;
}

HardwareTestResult failure(const ConnectorError& error) {
  return failure(error.text(), std::string(connector_error_code(error.kind)));
}

}  // namespace

Value hardware_test_result_to_json(const HardwareTestResult& result) {
  Value out = Value::object();
  out["ok"] = result.ok;
  out["error"] = result.error ? Value(*result.error) : Value(nullptr);
  out["errorCode"] = result.error_code ? Value(*result.error_code) : Value(nullptr);
  out["samples"] = samples_to_json(result.samples);
  return out;
}

HardwareTestResult run_hardware_test(std::unique_ptr<Connector> connector, const HardwareTestOptions& options) {
  // Checked before connect, so a build without the driver answers with its own code instead of a
  // connection error.
  if (!connector->describe().available) {
    return failure(missing_library_text(connector->kind()).value_or("driver not available in this build"),
                   "missing_driver");
  }
  if (auto connected = connector->connect(); !connected) return failure(connected.error());
  // Only an empty batch leads to another try; an error or a batch with readings ends the loop.
  // With the defaults, five empty reads cost five 300 ms pauses, 1.5 seconds on top of the reads
  // themselves.
  for (int attempt = 0; attempt < options.reads; ++attempt) {
    auto batch = connector->read(std::chrono::steady_clock::now());
    if (!batch) {
      connector->disconnect();
      return failure(batch.error());
    }
    if (!batch->empty()) {
      connector->disconnect();
      HardwareTestResult result;
      result.ok = true;
      result.samples = std::move(batch.value());
      return result;
    }
    std::this_thread::sleep_for(options.pause_after_empty_read);
  }
  connector->disconnect();
  return failure("connected but no data within test window", "stale");
}

HardwareTestResult run_hardware_test(const HardwareProfile& profile, const HardwareTestOptions& options) {
  return run_hardware_test(create_connector(profile), options);
}

}  // namespace quillmor::hardware
