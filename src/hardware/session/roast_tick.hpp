/*
 * Defines the value that TickBuilder fills from one batch and tick_to_json turns into JSON.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "hardware/connectors/base/hardware_sample.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

// The primary session's live tick ("roast:tick"); temperatures in degrees Celsius.
struct RoastTick {
  std::uint64_t timestamp_ms = 0;
  float elapsed_seconds = 0.0f;
  // An optional stays empty when the batch gave no value for it, which keeps that case apart from
  // a measured 0.
  std::optional<float> bt_c;
  std::optional<float> et_c;
  std::optional<float> inlet_c;
  std::optional<float> stack_c;
  std::optional<float> drum_c;
  std::optional<float> air_c;
  float ror_c_per_min = 0.0f;
  std::optional<std::uint16_t> gas_pct;
  std::optional<std::uint16_t> fan_pct;
  std::optional<std::uint16_t> drum_rpm;
  // Remains ok unless a reading in the batch sets it.
  SampleQuality quality = SampleQuality::ok;
};

Value tick_to_json(const RoastTick& tick);

}  // namespace quillmor::hardware
