#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "hardware/profile/profile.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

// The most registers one scan watches, and the most one request asks for.
inline constexpr std::uint32_t kScanMaxRegisters = 256;
inline constexpr std::uint32_t kScanRequestRegisters = 120;

// The number of registers to scan: 1 to 256, and never so many that an address passes 65535.
std::uint32_t clamp_scan_count(std::uint32_t requested, std::uint16_t start);
// The scan's length: 2 to 30 seconds.
std::uint64_t clamp_scan_seconds(std::uint64_t requested);
// Input registers for "input" in any letter case; holding registers for anything else.
RegisterSpace scan_register_space(std::string_view space);

struct ScanRequest {
  std::uint16_t address = 0;
  std::uint8_t quantity = 0;
  bool operator==(const ScanRequest&) const = default;
};
// The requests of one pass: at most 120 registers each, from `start` on.
std::vector<ScanRequest> scan_requests(std::uint16_t start, std::uint32_t count);

// What one register did over the scan.
struct RegisterScanRow {
  std::uint16_t address = 0;
  std::optional<std::int64_t> first;
  std::int64_t last = 0;
  std::int64_t min = std::numeric_limits<std::int64_t>::max();
  std::int64_t max = std::numeric_limits<std::int64_t>::min();

  void observe(std::uint16_t value);
  // A register that no pass reported has seen no change.
  bool changed() const { return first.has_value() && min != max; }
};
Value register_scan_row_to_json(const RegisterScanRow& row);

}  // namespace quillmor::hardware
