/*
 * Turns live samples and connection events into the JSON payloads sent to the page. The float
 * readings pass through json_float, and absent optional values keep their key with a null, so the
 * set of keys is the same for each sample.
 */
#include "connections/roast_sample.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quillmor::connections {

std::string_view to_string(ConnectionEventKind kind) {
  switch (kind) {
    case ConnectionEventKind::connecting: return "connecting";
    case ConnectionEventKind::connected: return "connected";
    case ConnectionEventKind::disconnected: return "disconnected";
    case ConnectionEventKind::error: return "error";
  }
  // Reached only by a value outside the enumerators.
  return "error";
}

Value json_float(float value) {
  if (!std::isfinite(value)) return nullptr;
  char buf[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same float:
  // 180.2f gives "180.2", where plain widening gives about 180.199997. One byte is held back for
  // the terminator, which to_chars does not write and strtod needs.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, value);
  if (ec != std::errc()) return static_cast<double>(value);
  *end = '\0';
  return std::strtod(buf, nullptr);
}

Value to_json(const RoastSample& sample) {
  Value out = Value::object();
  out["timestampMs"] = sample.timestamp_ms;
  out["elapsedSeconds"] = json_float(sample.elapsed_seconds);
  out["btC"] = json_float(sample.bt_c);
  out["etC"] = json_float(sample.et_c);
  out["rorCPerMin"] = json_float(sample.ror_c_per_min);
  out["gasPct"] = sample.gas_pct;
  out["fanPct"] = sample.fan_pct;
  out["drumRpm"] = sample.drum_rpm;
  out["inletC"] = sample.inlet_c ? json_float(*sample.inlet_c) : Value(nullptr);
  out["stackC"] = sample.stack_c ? json_float(*sample.stack_c) : Value(nullptr);
  out["damperPct"] = sample.damper_pct ? Value(*sample.damper_pct) : Value(nullptr);
  out["state"] = sample.state;
  return out;
}

Value to_json(const ConnectionEvent& event) {
  Value out = Value::object();
  out["kind"] = std::string(to_string(event.kind));
  out["host"] = event.host;
  out["message"] = event.message ? Value(*event.message) : Value(nullptr);
  return out;
}

}  // namespace quillmor::connections
