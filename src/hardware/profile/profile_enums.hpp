#pragma once

// The JSON strings of the profile's enumerations, in code order. Strings are exact and
// case-sensitive; the position of a string is the value's code.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

template <class E>
struct EnumNames;

template <>
struct EnumNames<ConnectorKind> {
  static constexpr std::array<std::string_view, 13> names = {
      "simulated", "usb_serial",   "modbus_rtu", "modbus_tcp",  "tcp_socket",     "udp",    "http_polling",
      "web_socket", "mqtt",        "ble_gatt",   "plc_gateway", "generic_vendor", "phidget"};
};
template <>
struct EnumNames<ChannelMetric> {
  static constexpr std::array<std::string_view, 17> names = {
      "bt",       "et",       "ibts",     "exhaust",      "inlet",  "drum",   "ambient", "airflow", "gas",
      "power",    "pressure", "humidity", "cooling_tray", "vacuum", "burner", "ror",     "custom"};
};
template <>
struct EnumNames<ProbeType> {
  static constexpr std::array<std::string_view, 8> names = {"k", "j", "t", "e", "pt100", "pt1000", "ir", "vendor"};
};
template <>
struct EnumNames<VerificationLevel> {
  static constexpr std::array<std::string_view, 5> names = {"unverified", "user_imported", "bench_tested",
                                                            "field_verified", "manufacturer_confirmed"};
};
template <>
struct EnumNames<TempUnit> {
  static constexpr std::array<std::string_view, 2> names = {"C", "F"};
};
template <>
struct EnumNames<Parity> {
  static constexpr std::array<std::string_view, 3> names = {"none", "even", "odd"};
};
template <>
struct EnumNames<FlowControl> {
  static constexpr std::array<std::string_view, 3> names = {"none", "software", "hardware"};
};
template <>
struct EnumNames<LineDialect> {
  static constexpr std::array<std::string_view, 2> names = {"tc4_ascii", "csv_line"};
};
template <>
struct EnumNames<ByteOrder> {
  static constexpr std::array<std::string_view, 2> names = {"big_endian", "little_endian"};
};
template <>
struct EnumNames<WordOrder> {
  static constexpr std::array<std::string_view, 2> names = {"high_first", "low_first"};
};
template <>
struct EnumNames<RegisterSpace> {
  static constexpr std::array<std::string_view, 2> names = {"holding", "input"};
};
template <>
struct EnumNames<RegisterType> {
  static constexpr std::array<std::string_view, 5> names = {"int16", "uint16", "int32", "uint32", "float32"};
};

template <class E>
concept ProfileEnum = requires { EnumNames<E>::names; };

// The JSON string of a value.
template <ProfileEnum E>
constexpr std::string_view enum_name(E value) {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The value of a JSON string; nothing for a string that is no value (case matters).
template <ProfileEnum E>
constexpr std::optional<E> enum_from_name(std::string_view text) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The kind's name in thread names and session listings: upper camel case ("ModbusTcp").
std::string_view connector_display_name(ConnectorKind kind);
// The kind's name in status events and transport texts: the profile string, except "websocket".
std::string_view connector_status_name(ConnectorKind kind);

// Shared with the reading records so that units and roles are spelled alike everywhere.
std::string_view write_temp_unit_field(TempUnit unit);
std::string_view write_metric_name(ChannelMetric metric);

// Whether the role is a temperature: those decide a tick's quality, and a value outside what a
// roaster's probes can show is no reading of them.
bool is_temperature_metric(ChannelMetric metric);

}  // namespace quillmor::hardware
