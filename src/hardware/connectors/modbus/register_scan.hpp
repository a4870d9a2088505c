#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/connectors/modbus/register_scan_plan.hpp"

namespace quillmor::hardware {

struct RegisterScanRequest {
  RegisterSpace space = RegisterSpace::holding;
  std::uint16_t start = 0;
  std::uint32_t count = 1;       // already clamped
  std::uint64_t seconds = 2;     // already clamped
  std::chrono::milliseconds pause_between_passes{500};
};

// Watches a block of Modbus registers until the time is up, pass after pass, and answers what each
// register did. The first failed request ends the scan with its error. Blocks.
ConnectorResult<std::vector<RegisterScanRow>> run_register_scan(const HardwareProfile& profile,
                                                                const RegisterScanRequest& request);

}  // namespace quillmor::hardware
