#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "hardware/connectors/base/connector.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

// What `hardware_test` answers: whether a read with readings came, and those readings unmapped.
struct HardwareTestResult {
  bool ok = false;
  std::optional<std::string> error;
  std::optional<std::string> error_code;
  SampleBatch samples;
};
Value hardware_test_result_to_json(const HardwareTestResult& result);

struct HardwareTestOptions {
  int reads = 5;
  std::chrono::milliseconds pause_after_empty_read{300};
};

// Connects once with the connector and reads until readings come (at most five reads, a pause
// after each empty one). Blocks; runs on the blocking pool.
HardwareTestResult run_hardware_test(std::unique_ptr<Connector> connector, const HardwareTestOptions& options = {});
// The same with the connector the profile names.
HardwareTestResult run_hardware_test(const HardwareProfile& profile, const HardwareTestOptions& options = {});

}  // namespace quillmor::hardware
