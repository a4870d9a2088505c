/*
 * Builds channel readings and turns them into the JSON sent to the page. new_hardware_sample fills
 * the fields a connector knows and leaves the others at their defaults until the session completes
 * them. sample_to_json writes one finished sample, and samples_to_json applies it to a batch. The
 * quality functions give each state a name for the JSON and a rank for comparing states.
 */
#include "hardware/connectors/base/hardware_sample.hpp"

#include "db/database.hpp"
#include "hardware/session/live_json.hpp"
#include "hardware/profile/profile_enums.hpp"
#include "lib/clock.hpp"

namespace quillmor::hardware {

// The names are part of the JSON that sample_to_json writes, so a changed name also changes the
// payload.
std::string_view sample_quality_name(SampleQuality quality) {
  switch (quality) {
    case SampleQuality::ok: return "ok";
    case SampleQuality::stale: return "stale";
    case SampleQuality::error: return "error";
    case SampleQuality::disconnected: return "disconnected";
    case SampleQuality::timeout: return "timeout";
    case SampleQuality::invalid: return "invalid";
    case SampleQuality::degraded: return "degraded";
    case SampleQuality::simulated: return "simulated";
  }
  return "ok";
}

// The rank is separate from the enum's order: ok is declared first but ranks 1, below it only
// simulated at 0. For readings that are ok, stale and timeout the ranks are 1, 3 and 4, so timeout
// is the worst.
int sample_quality_rank(SampleQuality quality) {
  switch (quality) {
    case SampleQuality::simulated: return 0;
    case SampleQuality::ok: return 1;
    case SampleQuality::degraded: return 2;
    case SampleQuality::stale: return 3;
    case SampleQuality::timeout: return 4;
    case SampleQuality::invalid: return 5;
    case SampleQuality::error: return 6;
    case SampleQuality::disconnected: return 7;
  }
  // A value outside the enum counts as the worst, so it cannot be hidden by better readings.
  return 7;
}

HardwareSample new_hardware_sample(std::string device_id, std::string connector_type, std::string machine_profile,
                                   std::string channel_id, std::string channel_name, double value,
                                   SampleQuality quality, std::uint64_t sequence_number) {
  HardwareSample sample;
  // The time is taken when the sample is built, not when the device measured it. Samples of one
  // batch can therefore differ by a millisecond or more, and the sequence number is what ties them
  // together.
  sample.timestamp = static_cast<std::uint64_t>(now_ms());
  sample.device_id = std::move(device_id);
  sample.connector_type = std::move(connector_type);
  sample.machine_profile = std::move(machine_profile);
  sample.channel_id = std::move(channel_id);
  sample.channel_name = std::move(channel_name);
  sample.value = value;
  // Both fields start with the same number, so the raw reading is still there if value is changed
  // later.
  sample.raw_value = value;
  sample.quality = quality;
  sample.sequence_number = sequence_number;
  return sample;
}

// Every key is written even when its field is still at its default. A sample that the session has
// not completed shows an empty manufacturer, the metric custom and the unit C.
Value sample_to_json(const HardwareSample& sample) {
  Value out = Value::object();
  out["timestamp"] = sample.timestamp;
  out["deviceId"] = sample.device_id;
  out["connectorType"] = sample.connector_type;
  out["machineProfile"] = sample.machine_profile;
  out["manufacturer"] = sample.manufacturer;
  out["model"] = sample.model;
  out["firmwareVersion"] = sample.firmware_version;
  out["protocolType"] = sample.protocol_type;
  out["channelId"] = sample.channel_id;
  out["channelName"] = sample.channel_name;
  out["metric"] = std::string(write_metric_name(sample.metric));
  out["value"] = double_json(sample.value);
  out["unit"] = std::string(write_temp_unit_field(sample.unit));
  out["rawValue"] = double_json(sample.raw_value);
  out["quality"] = std::string(sample_quality_name(sample.quality));
  out["sequenceNumber"] = sample.sequence_number;
  return out;
}

// An empty batch gives an empty array, not null.
Value samples_to_json(const SampleBatch& batch) {
  Value out = Value::array();
  for (const auto& sample : batch) out.push_back(sample_to_json(sample));
  return out;
}

}  // namespace quillmor::hardware
