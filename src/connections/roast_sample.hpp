#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace quillmor::connections {

// One live sample of the USB-serial roaster, the payload of "roast:sample".
struct RoastSample {
  std::uint64_t timestamp_ms = 0;
  float elapsed_seconds = 0;
  float bt_c = 0;
  float et_c = 0;
  float ror_c_per_min = 0;
  std::uint16_t gas_pct = 0;
  std::uint16_t fan_pct = 0;
  std::uint16_t drum_rpm = 0;
  std::optional<float> inlet_c;
  std::optional<float> stack_c;
  std::optional<std::uint16_t> damper_pct;
  std::uint16_t state = 0;
};

enum class ConnectionEventKind { connecting, connected, disconnected, error };

std::string_view to_string(ConnectionEventKind kind);

// The payload of "roast:connection".
struct ConnectionEvent {
  ConnectionEventKind kind = ConnectionEventKind::connecting;
  std::string host;  // the serial port path the driver was started for
  std::optional<std::string> message;
};

// A 32-bit reading as the JSON number that reads back as the same float, so 180.2 travels as
// 180.2 and not as its widened double. Non-finite values become null.
Value json_float(float value);

Value to_json(const RoastSample& sample);
Value to_json(const ConnectionEvent& event);

}  // namespace quillmor::connections
