#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/profile/profile.hpp"
#include "lib/json.hpp"

namespace quillmor::hardware {

enum class SampleQuality : std::uint8_t { ok, stale, error, disconnected, timeout, invalid, degraded, simulated };

std::string_view sample_quality_name(SampleQuality quality);
// 0 for the best (simulated) up to 7 for the worst (disconnected): the tick carries the worst.
int sample_quality_rank(SampleQuality quality);

// One channel reading, as a connector returns it and as "hardware:samples" carries it.
struct HardwareSample {
  std::uint64_t timestamp = 0;  // ms since the Unix epoch
  std::string device_id;
  std::string connector_type;
  std::string machine_profile;
  std::string manufacturer;
  std::string model;
  std::string firmware_version;
  std::string protocol_type;
  std::string channel_id;
  std::string channel_name;
  ChannelMetric metric = ChannelMetric::custom;
  double value = 0.0;
  TempUnit unit = TempUnit::C;
  double raw_value = 0.0;
  SampleQuality quality = SampleQuality::ok;
  std::uint64_t sequence_number = 0;
};

using SampleBatch = std::vector<HardwareSample>;

// What connectors fill in; the session completes the rest from the profile.
HardwareSample new_hardware_sample(std::string device_id, std::string connector_type, std::string machine_profile,
                                   std::string channel_id, std::string channel_name, double value,
                                   SampleQuality quality, std::uint64_t sequence_number);

Value sample_to_json(const HardwareSample& sample);
// The payload of "hardware:samples" (and the samples of a hardware test): the batch in order.
Value samples_to_json(const SampleBatch& batch);

}  // namespace quillmor::hardware
