/*
 * Holds the parts of a register scan that need no link: limits on the request, its split into
 * chunks, and the record kept for each register. The count should be clamped against the start
 * address before the split, so that no address passes 65535.
 */
#include "hardware/connectors/modbus/register_scan_plan.hpp"

#include <algorithm>
#include <cctype>

namespace quillmor::hardware {

std::uint32_t clamp_scan_count(std::uint32_t requested, std::uint16_t start) {
  const std::uint32_t room = 65536u - start;  // addresses start..65535
  // From start 65530 only 6 addresses remain, so a request for 100 becomes 6; a request for 0
  // becomes 1.
  return std::min({std::clamp<std::uint32_t>(requested, 1, kScanMaxRegisters), room});
}

std::uint64_t clamp_scan_seconds(std::uint64_t requested) { return std::clamp<std::uint64_t>(requested, 2, 30); }

RegisterSpace scan_register_space(std::string_view space) {
  // The size is tested first because std::equal reads as many characters of the literal as `space`
  // has.
  const bool input = space.size() == 5 && std::equal(space.begin(), space.end(), "input", [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) == b;
                     });
  return input ? RegisterSpace::input : RegisterSpace::holding;
}

std::vector<ScanRequest> scan_requests(std::uint16_t start, std::uint32_t count) {
  std::vector<ScanRequest> requests;
  std::uint32_t address = start;
  for (std::uint32_t done = 0; done < count;) {
    // A count of 256 gives chunks of 120, 120 and 16; each quantity fits the 8-bit field.
    const auto quantity = std::min(count - done, kScanRequestRegisters);
    requests.push_back({static_cast<std::uint16_t>(std::min<std::uint32_t>(address, 65535)),
                        static_cast<std::uint8_t>(quantity)});
    address += quantity;
    done += quantity;
  }
  return requests;
}

void RegisterScanRow::observe(std::uint16_t value) {
  const std::int64_t v = value;
  if (!first) first = v;
  // The starting extremes lie outside the 16-bit range, so the first value sets both.
  min = std::min(min, v);
  max = std::max(max, v);
  last = v;
}

Value register_scan_row_to_json(const RegisterScanRow& row) {
  Value out = Value::object();
  out["address"] = row.address;
  out["first"] = row.first.value_or(0);
  out["last"] = row.last;
  out["min"] = row.min;
  out["max"] = row.max;
  out["changed"] = row.changed();
  return out;
}

}  // namespace quillmor::hardware
