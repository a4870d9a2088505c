/*
 * Maps raw readings to their roles and condenses each batch into one live tick. map_batch has to
 * run before TickBuilder::build, which finds its readings by the metric and converts them by the
 * unit that map_batch sets. The builder's smoothing memory and rate-of-rise window carry over from
 * call to call, so batches must arrive in time order and one builder belongs to one session.
 */
#include "hardware/session/live_processing.hpp"

#include <algorithm>
#include <cmath>

namespace quillmor::hardware {
namespace {

// When two channels share a metric, the earlier one in the batch wins. The pointer refers into the
// batch and is valid only while the batch is alive and unchanged.
const HardwareSample* first_with(const SampleBatch& batch, ChannelMetric metric) {
  for (const auto& sample : batch) {
    if (sample.metric == metric) return &sample;
  }
  return nullptr;
}

// A temperature in Celsius, narrowed to the tick's float.
float celsius(const HardwareSample& sample) {
  // The conversion runs in double and is narrowed once: 392 F gives (392 - 32) * 5 / 9 = 200 C.
  const double value = sample.unit == TempUnit::F ? (sample.value - 32.0) * 5.0 / 9.0 : sample.value;
  return static_cast<float>(value);
}

std::optional<float> celsius_of(const HardwareSample* sample) {
  if (!sample) return std::nullopt;
  return celsius(*sample);
}

// A percentage clamped to 0..100 and cut to a whole number; a reading that is not a number is 0.
std::uint16_t percent(double value) {
  // This test must precede the clamp: std::clamp hands NaN through, and converting NaN to an
  // integer is undefined. Infinity clamps to 100, and 99.9 is cut to 99.
  if (std::isnan(value)) return 0;
  return static_cast<std::uint16_t>(std::clamp(value, 0.0, 100.0));
}

}  // namespace

std::string_view protocol_type_for(const HardwareProfile& profile) {
  const auto dialect_name = [](LineDialect dialect) -> std::string_view {
    return dialect == LineDialect::tc4_ascii ? "tc4_ascii" : "csv_line";
  };
  // Connectors are grouped by what they speak, not by how they attach: a generic vendor device
  // takes the name of its serial dialect, a PLC gateway that of Modbus TCP.
  switch (profile.connector) {
    case ConnectorKind::simulated: return "simulated";
    case ConnectorKind::usb_serial:
    case ConnectorKind::generic_vendor: return dialect_name(profile.serial.dialect);
    case ConnectorKind::modbus_rtu: return "modbus_rtu";
    case ConnectorKind::modbus_tcp:
    case ConnectorKind::plc_gateway: return "modbus_tcp";
    case ConnectorKind::tcp_socket:
    case ConnectorKind::udp: return dialect_name(profile.network.stream_dialect);
    case ConnectorKind::http_polling: return "json";
    case ConnectorKind::web_socket: return "websocket";
    case ConnectorKind::mqtt: return "mqtt";
    case ConnectorKind::ble_gatt: return "ble_gatt";
    case ConnectorKind::phidget: return "phidget";
  }
  return "simulated";
}


// The built-in simulator's own channels and the roles they play when a profile maps none: a first
// run with the default profile (whose table is empty) must still draw bean and exhaust curves.
std::optional<ChannelMetric> natural_simulator_role(std::string_view channel_id) {
  if (channel_id == "bt") return ChannelMetric::bt;
  if (channel_id == "et") return ChannelMetric::et;
  if (channel_id == "gas") return ChannelMetric::gas;
  if (channel_id == "fan") return ChannelMetric::airflow;
  return std::nullopt;
}

void map_batch(SampleBatch& batch, const HardwareProfile& profile, std::string_view protocol_type) {
  // Both conditions are needed: a single entry in the table turns the natural roles off, and the
  // simulator channels it does not list become custom.
  const bool natural_roles = profile.channels.empty() && profile.connector == ConnectorKind::simulated;
  for (auto& sample : batch) {
    sample.manufacturer = profile.manufacturer;
    sample.model = profile.model;
    sample.firmware_version = profile.register_map.controller_version;
    sample.protocol_type = std::string(protocol_type);
    // The unit is set on each reading, mapped or not, because the tick's Celsius conversion relies
    // on it.
    sample.unit = profile.temp_unit;
    const auto entry = std::find_if(profile.channels.begin(), profile.channels.end(),
                                    [&](const ChannelMap& c) { return c.channel_id == sample.channel_id; });
    if (entry == profile.channels.end()) {
      const auto natural = natural_roles ? natural_simulator_role(sample.channel_id) : std::nullopt;
      // An unlisted channel keeps its name and value as delivered. With the custom role it fills
      // no field of the tick.
      sample.metric = natural.value_or(ChannelMetric::custom);
      continue;
    }
    sample.channel_name = entry->channel_name;
    // Calibration starts from raw_value, so mapping the same batch twice does not apply it twice.
    // A raw 200 with slope 1.02 and offset -1.5 gives 204 - 1.5 = 202.5.
    sample.value = sample.raw_value * entry->calibration_slope + entry->calibration_offset;
    sample.metric = entry->metric.value_or(ChannelMetric::custom);
  }
}

TickBuilder::TickBuilder(const SignalConfig& signal) : smoothing_(signal.smoothing), ror_(signal.ror_window_seconds) {}

RoastTick TickBuilder::build(const SampleBatch& batch, std::chrono::nanoseconds elapsed, std::uint64_t now_ms) {
  RoastTick tick;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // Whole seconds and the nanosecond rest are converted apart and added in double: 90.5 s is 90 +
  // 500000000 / 1e9.
  tick.elapsed_seconds =
      static_cast<float>(static_cast<double>(whole.count()) + static_cast<double>((elapsed - whole).count()) / 1e9);

  // A reading that is not a number passes through unsmoothed and stays out of the memory and the
  // rate-of-rise window: one glitch must not blank the rest of the roast.
  const auto smoothed = [&](const HardwareSample* sample, std::string_view name) -> std::optional<float> {
    if (!sample) return std::nullopt;
    const float value = celsius(*sample);
    if (!std::isfinite(value)) return value;
    return smoothing_.smooth(name, value);
  };
  // Only bean and exhaust curves are smoothed, each under its own name; the temperatures below go
  // into the tick as converted.
  tick.bt_c = smoothed(first_with(batch, ChannelMetric::bt), "bt");
  tick.et_c = smoothed(first_with(batch, ChannelMetric::et), "et");
  // An ibts reading takes precedence over inlet. The fallback depends on its absence from the
  // batch, not on its value.
  const auto* inlet = first_with(batch, ChannelMetric::ibts);
  tick.inlet_c = celsius_of(inlet ? inlet : first_with(batch, ChannelMetric::inlet));
  tick.stack_c = celsius_of(first_with(batch, ChannelMetric::exhaust));
  const auto* drum = first_with(batch, ChannelMetric::drum);
  tick.drum_c = celsius_of(drum);
  tick.air_c = celsius_of(first_with(batch, ChannelMetric::ambient));

  const auto* gas = first_with(batch, ChannelMetric::gas);
  if (!gas) gas = first_with(batch, ChannelMetric::power);
  if (gas) tick.gas_pct = percent(gas->value);
  if (const auto* fan = first_with(batch, ChannelMetric::airflow)) tick.fan_pct = percent(fan->value);
  // The comparison is false for NaN, and the cap is the largest 16-bit value, so the conversion
  // stays in range.
  if (drum && drum->value > 100.0) tick.drum_rpm = static_cast<std::uint16_t>(std::min(drum->value, 65535.0));

  // A rate delivered by the device is used directly, and the window gets no point for that batch.
  // Otherwise the smoothed bean temperature feeds the window; without a finite one the rate stays
  // 0.
  if (const auto* ror = first_with(batch, ChannelMetric::ror)) {
    tick.ror_c_per_min = static_cast<float>(ror->value);
  } else if (tick.bt_c && std::isfinite(*tick.bt_c)) {
    tick.ror_c_per_min = ror_.add(static_cast<double>(tick.elapsed_seconds), static_cast<double>(*tick.bt_c));
  }

  // The tick takes the worst quality among the temperature readings, so a poor gas or fan reading
  // does not lower it while a temperature is present. The second pass judges all readings when
  // there is none. An empty batch leaves the tick's default, ok.
  bool any_temperature = false;
  int worst = -1;
  for (const auto& sample : batch) {
    if (!is_temperature_metric(sample.metric)) continue;
    any_temperature = true;
    if (sample_quality_rank(sample.quality) > worst) {
      worst = sample_quality_rank(sample.quality);
      tick.quality = sample.quality;
    }
  }
  if (!any_temperature) {
    for (const auto& sample : batch) {
      if (sample_quality_rank(sample.quality) > worst) {
        worst = sample_quality_rank(sample.quality);
        tick.quality = sample.quality;
      }
    }
  }
  tick.timestamp_ms = now_ms;
  return tick;
}

}  // namespace quillmor::hardware
