/*
 * Writes a tick as a JSON object in which each key is present even without a reading: an empty
 * optional or a number that is not finite becomes null, so the reader can tell a missing value
 * from 0.
 */
#include "hardware/session/roast_tick.hpp"

#include "hardware/session/live_json.hpp"

namespace quillmor::hardware {
namespace {

Value optional_u16(const std::optional<std::uint16_t>& value) { return value ? Value(*value) : Value(nullptr); }

}  // namespace

Value tick_to_json(const RoastTick& tick) {
  Value out = Value::object();
  out["timestampMs"] = tick.timestamp_ms;
  out["elapsedSeconds"] = float_json(tick.elapsed_seconds);
  out["btC"] = float_json(tick.bt_c);
  out["etC"] = float_json(tick.et_c);
  out["inletC"] = float_json(tick.inlet_c);
  out["stackC"] = float_json(tick.stack_c);
  out["drumC"] = float_json(tick.drum_c);
  out["airC"] = float_json(tick.air_c);
  // The rate is not optional, so a tick without one shows 0 here, not null.
  out["rorCPerMin"] = float_json(tick.ror_c_per_min);
  out["gasPct"] = optional_u16(tick.gas_pct);
  out["fanPct"] = optional_u16(tick.fan_pct);
  out["drumRpm"] = optional_u16(tick.drum_rpm);
  out["quality"] = std::string(sample_quality_name(tick.quality));
  return out;
}

}  // namespace quillmor::hardware
