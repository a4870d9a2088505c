/*
 * Maps each record type to a compile-time tuple of key and member pointer pairs, and offers the
 * walks and lookups that generic code runs over those tuples. A writer goes through the fields in
 * order; a reader can turn a key into an index and the index into a typed field. The type traits
 * and concepts below tell such code whether a member is a record, list, optional or integer.
 * Everything is resolved from the tuples, so a change to a tuple changes keys, order and element
 * counts together.
 */
#pragma once

// One description of every profile record, shared by the readers and writers: the record's name,
// whether missing fields take defaults, and its fields in declaration order with their JSON keys.
// The declaration order is the key order of every text we write and the element order of the
// array form we read, so it is written down once, here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "hardware/profile/profile.hpp"
#include "hardware/profile/profile_enums.hpp"

namespace quillmor::hardware::schema {

// Pairs a JSON key with a pointer to member, so that record.*f.member reaches the value with its
// real type. The key is a view and doesn't own its text; the string literals used below live for
// the whole program.
template <class Record, class T>
struct Field {
  using type = T;
  std::string_view key;
  T Record::*member;
};

// Deduces both the record and the member type from the pointer, so the lists below needn't spell
// them out.
template <class Record, class T>
constexpr Field<Record, T> field(std::string_view key, T Record::*member) {
  return {key, member};
}

// with_defaults: a missing field (object form) or a missing trailing element (array form) keeps the
// value of a default-constructed record. Otherwise every field is required, except an optional one
// in object form.
template <class R>
struct Record;

// The position in the tuple matters as much as the key: moving or inserting an entry changes what
// each element of the array form means, even though the object form still reads the same.
template <>
struct Record<RegisterMapMeta> {
  static constexpr std::string_view name = "RegisterMapMeta";
  static constexpr bool with_defaults = false;
  static constexpr auto fields = std::make_tuple(field("verification", &RegisterMapMeta::verification),
                                                 field("controllerVersion", &RegisterMapMeta::controller_version),
                                                 field("source", &RegisterMapMeta::source));
};

// An object that holds only maxAttempts leaves the other three members as a default-constructed
// policy has them.
template <>
struct Record<ReconnectPolicy> {
  static constexpr std::string_view name = "ReconnectPolicy";
  static constexpr bool with_defaults = true;
  static constexpr auto fields = std::make_tuple(
      field("enabled", &ReconnectPolicy::enabled), field("baseDelayMs", &ReconnectPolicy::base_delay_ms),
      field("maxDelayMs", &ReconnectPolicy::max_delay_ms), field("maxAttempts", &ReconnectPolicy::max_attempts));
};

template <>
struct Record<SignalConfig> {
  static constexpr std::string_view name = "SignalConfig";
  static constexpr bool with_defaults = true;
  static constexpr auto fields = std::make_tuple(field("smoothing", &SignalConfig::smoothing),
                                                 field("rorWindowSeconds", &SignalConfig::ror_window_seconds));
};

template <>
struct Record<SerialConfig> {
  static constexpr std::string_view name = "SerialConfig";
  static constexpr bool with_defaults = true;
  static constexpr auto fields = std::make_tuple(
      field("port", &SerialConfig::port), field("baudRate", &SerialConfig::baud_rate),
      field("dataBits", &SerialConfig::data_bits), field("parity", &SerialConfig::parity),
      field("stopBits", &SerialConfig::stop_bits), field("flowControl", &SerialConfig::flow_control),
      field("dialect", &SerialConfig::dialect), field("csvDelimiter", &SerialConfig::csv_delimiter));
};

// Since the fields are required, an array form needs exactly these seven elements, in this order.
template <>
struct Record<ModbusRegister> {
  static constexpr std::string_view name = "ModbusRegister";
  static constexpr bool with_defaults = false;
  static constexpr auto fields = std::make_tuple(
      field("channelId", &ModbusRegister::channel_id), field("channelName", &ModbusRegister::channel_name),
      field("space", &ModbusRegister::space), field("address", &ModbusRegister::address),
      field("regType", &ModbusRegister::reg_type), field("scale", &ModbusRegister::scale),
      field("offset", &ModbusRegister::offset));
};

template <>
struct Record<ModbusConfig> {
  static constexpr std::string_view name = "ModbusConfig";
  static constexpr bool with_defaults = true;
  static constexpr auto fields = std::make_tuple(
      field("tcpHost", &ModbusConfig::tcp_host), field("tcpPort", &ModbusConfig::tcp_port),
      field("slaveId", &ModbusConfig::slave_id), field("byteOrder", &ModbusConfig::byte_order),
      field("wordOrder", &ModbusConfig::word_order), field("registers", &ModbusConfig::registers));
};

template <>
struct Record<JsonFieldMap> {
  static constexpr std::string_view name = "JsonFieldMap";
  static constexpr bool with_defaults = false;
  static constexpr auto fields =
      std::make_tuple(field("channelId", &JsonFieldMap::channel_id),
                      field("channelName", &JsonFieldMap::channel_name), field("path", &JsonFieldMap::path));
};

// An array of three elements fills host, port and tls; the other nine members keep their defaults.
template <>
struct Record<NetworkConfig> {
  static constexpr std::string_view name = "NetworkConfig";
  static constexpr bool with_defaults = true;
  static constexpr auto fields = std::make_tuple(
      field("host", &NetworkConfig::host), field("port", &NetworkConfig::port), field("tls", &NetworkConfig::tls),
      field("url", &NetworkConfig::url), field("method", &NetworkConfig::method),
      field("headers", &NetworkConfig::headers), field("authToken", &NetworkConfig::auth_token),
      field("clientId", &NetworkConfig::client_id), field("topic", &NetworkConfig::topic),
      field("initPayload", &NetworkConfig::init_payload), field("streamDialect", &NetworkConfig::stream_dialect),
      field("jsonMap", &NetworkConfig::json_map));
};

template <>
struct Record<PhidgetChannelCfg> {
  static constexpr std::string_view name = "PhidgetChannelCfg";
  static constexpr bool with_defaults = false;
  static constexpr auto fields = std::make_tuple(
      field("channelId", &PhidgetChannelCfg::channel_id), field("serialNumber", &PhidgetChannelCfg::serial_number),
      field("hubPort", &PhidgetChannelCfg::hub_port),
      field("isHubPortDevice", &PhidgetChannelCfg::is_hub_port_device),
      field("channel", &PhidgetChannelCfg::channel), field("probeType", &PhidgetChannelCfg::probe_type),
      field("dataIntervalMs", &PhidgetChannelCfg::data_interval_ms));
};

template <>
struct Record<PhidgetConfig> {
  static constexpr std::string_view name = "PhidgetConfig";
  static constexpr bool with_defaults = true;
  static constexpr auto fields = std::make_tuple(field("networkServer", &PhidgetConfig::network_server),
                                                 field("networkPort", &PhidgetConfig::network_port),
                                                 field("channels", &PhidgetConfig::channels));
};

// Keys are the outside names and may differ from the members: channelId stands for channel_id.
// Renaming a member leaves the JSON alone, while renaming a key changes the format.
template <>
struct Record<ChannelMap> {
  static constexpr std::string_view name = "ChannelMap";
  static constexpr bool with_defaults = false;
  static constexpr auto fields = std::make_tuple(
      field("channelId", &ChannelMap::channel_id), field("channelName", &ChannelMap::channel_name),
      field("metric", &ChannelMap::metric), field("calibrationOffset", &ChannelMap::calibration_offset),
      field("calibrationSlope", &ChannelMap::calibration_slope), field("probeType", &ChannelMap::probe_type));
};

// The root record, with indexes 0 for id to 18 for diagnosticsLogging. Members that are records
// themselves are described by their own specializations, so nesting needs no entry of its own
// here.
template <>
struct Record<HardwareProfile> {
  static constexpr std::string_view name = "HardwareProfile";
  static constexpr bool with_defaults = true;
  static constexpr auto fields = std::make_tuple(
      field("id", &HardwareProfile::id), field("name", &HardwareProfile::name),
      field("machine", &HardwareProfile::machine), field("manufacturer", &HardwareProfile::manufacturer),
      field("model", &HardwareProfile::model), field("registerMap", &HardwareProfile::register_map),
      field("schemaVersion", &HardwareProfile::schema_version), field("connector", &HardwareProfile::connector),
      field("tempUnit", &HardwareProfile::temp_unit), field("readIntervalMs", &HardwareProfile::read_interval_ms),
      field("timeoutMs", &HardwareProfile::timeout_ms), field("reconnect", &HardwareProfile::reconnect),
      field("signal", &HardwareProfile::signal), field("serial", &HardwareProfile::serial),
      field("modbus", &HardwareProfile::modbus), field("network", &HardwareProfile::network),
      field("phidget", &HardwareProfile::phidget), field("channels", &HardwareProfile::channels),
      field("diagnosticsLogging", &HardwareProfile::diagnostics_logging));
};

// The primary Record template is declared but never defined, so for a type without a
// specialization the expression is invalid and the concept is simply false. A new record needs its
// specialization before the first use that tests it.
template <class R>
concept IsRecord = requires { Record<R>::fields; };

// The constexpr tuple has a const type, which decay strips before the size is taken.
template <class R>
inline constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(Record<R>::fields)>>;

// Calls f(field, index) for every field of R in declaration order.
template <class R, class F>
constexpr void for_each_field(F&& f) {
  // The fold over the comma operator guarantees left to right calls, which the key order of
  // written text depends on. Each field has its own type, so f must be generic, and it is called
  // repeatedly as an lvalue rather than forwarded.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::get<I>(Record<R>::fields), I), ...);
  }(std::make_index_sequence<field_count<R>>{});
}

// Calls f(field) for the field at `index`; true when the index named a field.
template <class R, class F>
constexpr bool with_field(std::size_t index, F&& f) {
  // The fold over || turns a run-time index into a typed field. For index 2 the tests for 0 and 1
  // give false, the third calls f and yields true, and the rest are skipped. An index past the
  // last field calls nothing and returns false.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ((index == I ? (f(std::get<I>(Record<R>::fields)), true) : false) || ...);
  }(std::make_index_sequence<field_count<R>>{});
}

// The field index of a key, or -1 for a key that is no field (compared exactly).
template <class R>
constexpr int field_index(std::string_view key) {
  // The walk can't stop early, so the test on found keeps the first match. In SerialConfig,
  // baudRate gives 1 and baudrate gives -1. Check for -1 before using the result as an index:
  // converted to std::size_t it becomes a huge value that names no field.
  int found = -1;
  for_each_field<R>([&](const auto& f, std::size_t i) {
    if (found < 0 && f.key == key) found = static_cast<int>(i);
  });
  return found;
}

// The element alias exists only in the vector specialization, so test value before naming it. A
// const or reference type doesn't match; strip those first.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using element = T;
};

// Works like IsVector: inner is there only when the type is exactly a std::optional.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using inner = T;
};

// The integer fields and the name their messages give them.
template <class T>
struct IntegerName;
// The name ends up as the expected part of a reader message: 300 for a field of this type gives
// "invalid value: integer `300`, expected u8". The range itself comes from numeric_limits, not
// from this text.
template <>
struct IntegerName<std::uint8_t> {
  static constexpr std::string_view value = "u8";
};
template <>
struct IntegerName<std::uint16_t> {
  static constexpr std::string_view value = "u16";
};
template <>
struct IntegerName<std::uint32_t> {
  static constexpr std::string_view value = "u32";
};
template <>
struct IntegerName<std::uint64_t> {
  static constexpr std::string_view value = "u64";
};
// The one signed type in the set, so negative numbers can fit only here; for the unsigned ones any
// value below zero is out of range.
template <>
struct IntegerName<std::int32_t> {
  static constexpr std::string_view value = "i32";
};

// True only for the types named above. Since bool and double have no IntegerName, they stay out of
// templates constrained by this and reach their own overloads. A new integer width in a record
// needs a specialization first.
template <class T>
concept IsInteger = requires { IntegerName<T>::value; };

// "struct ChannelMap with 6 elements": what an array form of a record with required fields needs.
template <class R>
std::string length_expectation() {
  // The count is taken from the tuple, so the message follows when a field is added or removed.
  return "struct " + std::string(Record<R>::name) + " with " + std::to_string(field_count<R>) + " elements";
}

}  // namespace quillmor::hardware::schema
