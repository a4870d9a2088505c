#pragma once

// The hardware profile: one connection to a roasting machine or sensor, with the settings of every
// transport we know. A profile is a plain value; copying it copies every string and list, so each
// session and each connector owns its own copy.
//
// Member initialisers are the defaults: a default-constructed record is the value the readers use
// for a missing key (the whole profile, the serial, Modbus and network configurations, and the
// per-field defaults of the reconnect, signal and Phidget records). Records whose fields are all
// required are default-constructed empty only so that readers can fill them in place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmor::hardware {

// Each enumeration's code is its position (first value 0); the JSON strings are in profile_enums.hpp.

enum class ConnectorKind : std::uint8_t {
  simulated,
  usb_serial,
  modbus_rtu,
  modbus_tcp,
  tcp_socket,
  udp,
  http_polling,
  web_socket,
  mqtt,
  ble_gatt,
  plc_gateway,
  generic_vendor,
  phidget,
};

enum class ChannelMetric : std::uint8_t {
  bt,
  et,
  ibts,
  exhaust,
  inlet,
  drum,
  ambient,
  airflow,
  gas,
  power,
  pressure,
  humidity,
  cooling_tray,
  vacuum,
  burner,
  ror,
  custom,
};

enum class ProbeType : std::uint8_t { k, j, t, e, pt100, pt1000, ir, vendor };

enum class VerificationLevel : std::uint8_t {
  unverified,
  user_imported,
  bench_tested,
  field_verified,
  manufacturer_confirmed,
};

enum class TempUnit : std::uint8_t { C, F };

enum class Parity : std::uint8_t { none, even, odd };

enum class FlowControl : std::uint8_t { none, software, hardware };

enum class LineDialect : std::uint8_t { tc4_ascii, csv_line };

enum class ByteOrder : std::uint8_t { big_endian, little_endian };

enum class WordOrder : std::uint8_t { high_first, low_first };

enum class RegisterSpace : std::uint8_t { holding, input };

enum class RegisterType : std::uint8_t { int16, uint16, int32, uint32, float32 };

struct RegisterMapMeta {
  VerificationLevel verification = VerificationLevel::unverified;
  std::string controller_version;
  std::string source;

  bool operator==(const RegisterMapMeta&) const = default;
};

struct ReconnectPolicy {
  bool enabled = true;
  std::uint64_t base_delay_ms = 1000;
  std::uint64_t max_delay_ms = 15000;
  std::uint32_t max_attempts = 0;  // 0: never give up while enabled

  bool operator==(const ReconnectPolicy&) const = default;
};

struct SignalConfig {
  double smoothing = 0.0;
  double ror_window_seconds = 15.0;

  bool operator==(const SignalConfig&) const = default;
};

struct SerialConfig {
  std::string port;
  std::uint32_t baud_rate = 115200;
  std::uint8_t data_bits = 8;
  Parity parity = Parity::none;
  std::uint8_t stop_bits = 1;
  FlowControl flow_control = FlowControl::none;
  LineDialect dialect = LineDialect::tc4_ascii;
  std::string csv_delimiter = ",";

  bool operator==(const SerialConfig&) const = default;
};

struct ModbusRegister {
  std::string channel_id;
  std::string channel_name;
  RegisterSpace space = RegisterSpace::holding;
  std::uint16_t address = 0;
  RegisterType reg_type = RegisterType::int16;
  double scale = 0.0;
  double offset = 0.0;

  bool operator==(const ModbusRegister&) const = default;
};

struct ModbusConfig {
  std::string tcp_host = "127.0.0.1";
  std::uint16_t tcp_port = 502;
  std::uint8_t slave_id = 1;
  ByteOrder byte_order = ByteOrder::big_endian;
  WordOrder word_order = WordOrder::high_first;
  std::vector<ModbusRegister> registers;

  bool operator==(const ModbusConfig&) const = default;
};

struct JsonFieldMap {
  std::string channel_id;
  std::string channel_name;
  std::string path;

  bool operator==(const JsonFieldMap&) const = default;
};

// The product identifier; the MQTT client id of a new profile. It stands for "none chosen": each
// profile's sessions log in under an id derived from the profile id instead.
inline constexpr const char* kDefaultMqttClientId = "quillmor-factory";

struct NetworkConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8080;
  bool tls = false;
  std::string url;
  std::string method = "GET";
  std::vector<std::string> headers;  // "Name: value"
  std::string auth_token;            // a credential: never exported, never in a diagnostics bundle
  std::string client_id = kDefaultMqttClientId;
  std::string topic;
  std::string init_payload;
  LineDialect stream_dialect = LineDialect::csv_line;
  std::vector<JsonFieldMap> json_map;

  bool operator==(const NetworkConfig&) const = default;
};

struct PhidgetChannelCfg {
  std::string channel_id;
  std::int32_t serial_number = 0;
  std::int32_t hub_port = 0;
  bool is_hub_port_device = false;
  std::int32_t channel = 0;
  ProbeType probe_type = ProbeType::k;
  std::uint32_t data_interval_ms = 0;

  bool operator==(const PhidgetChannelCfg&) const = default;
};

struct PhidgetConfig {
  std::string network_server;  // kept and written; no transport acts on it
  std::uint16_t network_port = 0;
  std::vector<PhidgetChannelCfg> channels;

  bool operator==(const PhidgetConfig&) const = default;
};

struct ChannelMap {
  std::string channel_id;
  std::string channel_name;
  std::optional<ChannelMetric> metric;  // none: the readings get the role "custom"
  double calibration_offset = 0.0;
  double calibration_slope = 0.0;
  ProbeType probe_type = ProbeType::k;

  bool operator==(const ChannelMap&) const = default;
};

struct HardwareProfile {
  std::string id = "default";
  std::string name = "Simulator";
  std::string machine = "Built-in simulator";
  std::string manufacturer;
  std::string model;
  RegisterMapMeta register_map;
  std::uint32_t schema_version = 1;
  ConnectorKind connector = ConnectorKind::simulated;
  TempUnit temp_unit = TempUnit::C;
  std::uint64_t read_interval_ms = 1000;
  std::uint64_t timeout_ms = 1500;
  ReconnectPolicy reconnect;
  SignalConfig signal;
  SerialConfig serial;
  ModbusConfig modbus;
  NetworkConfig network;
  PhidgetConfig phidget;
  std::vector<ChannelMap> channels;
  bool diagnostics_logging = false;

  bool operator==(const HardwareProfile&) const = default;
};

// The simulator profile that stands in when no hardware is configured.
HardwareProfile default_hardware_profile();
SerialConfig default_serial_config();
ModbusConfig default_modbus_config();
NetworkConfig default_network_config();

}  // namespace quillmor::hardware
