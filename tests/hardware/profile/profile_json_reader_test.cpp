#include <gtest/gtest.h>

#include <string>

#include "hardware/profile/profile_json_reader.hpp"
#include "hardware/profile/profile_json_writer.hpp"
#include "support/profile_fixtures.hpp"

namespace quillmor::hardware {
namespace {

using testing::fixture_text;

std::string message_for(const std::string& text) {
  auto profile = read_hardware_profile_json(text);
  return profile ? std::string("(accepted)") : profile.error().display();
}

const char* const kConnectorList =
    "one of `simulated`, `usb_serial`, `modbus_rtu`, `modbus_tcp`, `tcp_socket`, `udp`, `http_polling`, "
    "`web_socket`, `mqtt`, `ble_gatt`, `plc_gateway`, `generic_vendor`, `phidget`";

TEST(ProfileJsonReader, EmptyRecordFormsAreTheDefaultProfile) {
  for (const char* text : {"{}", "[]", " \t\r\n{ }\n", "\n[\n]\t"}) {
    auto profile = read_hardware_profile_json(text);
    ASSERT_TRUE(profile) << text << ": " << profile.error().display();
    EXPECT_EQ(write_hardware_profile_json(*profile), fixture_text("default_profile.compact.json"));
  }
}

TEST(ProfileJsonReader, ExactMessages) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      // The end of the text and what may follow the profile.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  ]", "trailing characters at line 3 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {R"({"id")", "EOF while parsing an object at line 1 column 5"},
      {R"({"id":)", "EOF while parsing a value at line 1 column 6"},
      {R"({"id":"abc)", "EOF while parsing a string at line 1 column 10"},
      // The profile itself must be a record.
      {"5", "invalid type: integer `5`, expected struct HardwareProfile at line 1 column 1"},
      {"null", "invalid type: null, expected struct HardwareProfile at line 1 column 4"},
      {R"("p")", "invalid type: string \"p\", expected struct HardwareProfile at line 1 column 3"},
      // Enumerations.
      {R"({"connector":"websocket"})",
       std::string("unknown variant `websocket`, expected ") + kConnectorList + " at line 1 column 24"},
      {R"({"tempUnit":"c"})", "unknown variant `c`, expected `C` or `F` at line 1 column 15"},
      {R"({"connector":5})", "expected value at line 1 column 14"},
      {R"({"connector":null})", "expected value at line 1 column 14"},
      {R"({"connector":["udp"]})", "expected value at line 1 column 14"},
      {R"({"connector":{}})", "expected value at line 1 column 15"},
      {R"({"connector":{"udp":null,"mqtt":null}})", "expected value at line 1 column 24"},
      {R"({"connector":{"udp":1}})", "invalid type: integer `1`, expected unit at line 1 column 21"},
      {R"({"channels":[{"channelId":"a","channelName":"A","metric":"BT"}]})",
       "unknown variant `BT`, expected one of `bt`, `et`, `ibts`, `exhaust`, `inlet`, `drum`, `ambient`, "
       "`airflow`, `gas`, `power`, `pressure`, `humidity`, `cooling_tray`, `vacuum`, `burner`, `ror`, `custom` "
       "at line 1 column 61"},
      // Duplicate and missing fields.
      {R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"},
      {R"({"serial":{"port":"x","port":"y"}})", "duplicate field `port` at line 1 column 28"},
      {R"({"registerMap":{}})", "missing field `verification` at line 1 column 17"},
      {R"({"registerMap":{"source":"x"}})", "missing field `verification` at line 1 column 29"},
      {R"({"channels":[{"channelId":"a"}]})", "missing field `channelName` at line 1 column 30"},
      // Array forms.
      {R"({"channels":[["a","b"]]})",
       "invalid length 2, expected struct ChannelMap with 6 elements at line 1 column 22"},
      {R"({"registerMap":["unverified","1.0","src","x"]})", "trailing characters at line 1 column 42"},
      {R"({"signal":[0.5,2.0,]})", "trailing comma at line 1 column 20"},
      {R"(["a","b","c","d","e",["unverified","",""],1,"simulated","C",1,1,{},{},{},{},{},{},[],false,true])",
       "trailing characters at line 1 column 92"},
      // Value types and ranges.
      {R"({"serial":null})", "invalid type: null, expected struct SerialConfig at line 1 column 14"},
      {R"({"modbus":{"tcpPort":70000}})", "invalid value: integer `70000`, expected u16 at line 1 column 26"},
      {R"({"serial":{"dataBits":-1}})", "invalid value: integer `-1`, expected u8 at line 1 column 24"},
      {R"({"readIntervalMs":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 21"},
      {R"({"readIntervalMs":1000.0})",
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 24"},
      {R"({"readIntervalMs":1e3})", "invalid type: floating point `1000.0`, expected u64 at line 1 column 21"},
      {R"({"readIntervalMs":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 38"},
      {R"({"phidget":{"channels":[["p",0,2147483648,false,0,"k",1]]}})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 41"},
      {R"({"id":null})", "invalid type: null, expected a string at line 1 column 10"},
      {R"({"tls":true,"network":{"tls":"yes"}})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 34"},
      {R"({"signal":{"smoothing":"0"}})", "invalid type: string \"0\", expected f64 at line 1 column 26"},
      {R"({"channels":{}})", "invalid type: map, expected a sequence at line 1 column 12"},
      {R"({"id":"a\"b\n"})", "(accepted)"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      // Malformed JSON.
      {R"({"id":"a",})", "trailing comma at line 1 column 11"},
      {R"({"channels":[],})", "trailing comma at line 1 column 16"},
      {R"({"id" "a"})", "expected `:` at line 1 column 7"},
      {R"({"id":"a" "b":1})", "expected `,` or `}` at line 1 column 11"},
      {R"({id:1})", "key must be a string at line 1 column 2"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":tru})", "expected ident at line 1 column 9"},
      {R"({"x":nul)", "EOF while parsing a value at line 1 column 8"},
      {R"({"x":"\q"})", "invalid escape at line 1 column 8"},
      {R"({"x":"\u12G4"})", "invalid escape at line 1 column 11"},
      {R"({"x":"\uDC00"})", "lone leading surrogate in hex escape at line 1 column 12"},
      {R"({"x":"\uD800x"})", "unexpected end of hex escape at line 1 column 13"},
      {R"({"x":"\uD800\u0041"})", "lone leading surrogate in hex escape at line 1 column 18"},
      {R"({"x":"\u12)", "EOF while parsing a string at line 1 column 10"},
      {std::string("{\"x\":\"a\tb\"}"), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {std::string("{\"x\":\"\xff\"}"), "invalid unicode code point at line 1 column 7"},
      {R"({"x":01})", "invalid number at line 1 column 7"},
      {R"({"x":1.})", "invalid number at line 1 column 8"},
      {R"({"x":-a})", "invalid number at line 1 column 7"},
      {R"({"x":1e400})", "number out of range at line 1 column 10"},
      {R"({"x":@})", "expected value at line 1 column 6"},
      {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_for(c.text), c.message) << c.text;
}

TEST(ProfileJsonReader, AcceptedFormsAndDefaults) {
  auto p = read_hardware_profile_json(R"({
    "connector": {"udp": null}, "serial": {"baudRate": 9600}, "reconnect": {"enabled": false},
    "network": {"clientId": "", "host": "h\u00e9\ud83d\ude00"},
    "unknown": {"a": [1, -2.5e3, true, null, "x", {"b": {}}, []]}, "unknown": 1,
    "channels": [["bt", "Bean", null, 0, 1, "k"], {"probeType": "vendor", "calibrationSlope": 2,
                  "calibrationOffset": -1, "channelName": "ET", "channelId": "et"}],
    "signal": {"smoothing": 1}, "connector2": [[[[]]]],
    "phidget": [" srv", 5099, [{"channelId": "p", "serialNumber": -7, "hubPort": -1, "isHubPortDevice": true,
                               "channel": 2, "probeType": {"t": null}, "dataIntervalMs": 256}]]
  })");
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(p->connector, ConnectorKind::udp);
  EXPECT_EQ(p->serial.baud_rate, 9600u);
  EXPECT_EQ(p->serial, [] {
    SerialConfig s;
    s.baud_rate = 9600;
    return s;
  }());
  EXPECT_FALSE(p->reconnect.enabled);
  EXPECT_EQ(p->reconnect.base_delay_ms, 1000u);
  EXPECT_EQ(p->reconnect.max_delay_ms, 15000u);
  EXPECT_EQ(p->reconnect.max_attempts, 0u);
  EXPECT_EQ(p->network.client_id, "");
  EXPECT_EQ(p->network.host, "h\xc3\xa9\xf0\x9f\x98\x80");
  ASSERT_EQ(p->channels.size(), 2u);
  EXPECT_EQ(p->channels[0].metric, std::nullopt);
  EXPECT_EQ(p->channels[0].calibration_slope, 1.0);
  EXPECT_EQ(p->channels[1].metric, std::nullopt);
  EXPECT_EQ(p->channels[1].probe_type, ProbeType::vendor);
  EXPECT_EQ(p->signal.smoothing, 1.0);
  EXPECT_EQ(p->phidget.network_port, 5099);
  ASSERT_EQ(p->phidget.channels.size(), 1u);
  EXPECT_EQ(p->phidget.channels[0].hub_port, -1);
  EXPECT_EQ(p->phidget.channels[0].probe_type, ProbeType::t);
  const auto written = write_hardware_profile_json(*p);
  EXPECT_NE(written.find(R"("connector":"udp")"), std::string::npos);
  EXPECT_NE(written.find(R"("smoothing":1.0)"), std::string::npos);
  EXPECT_NE(written.find(R"({"channelId":"bt","channelName":"Bean","metric":null,)"), std::string::npos);
  EXPECT_EQ(written.find("unknown"), std::string::npos);
  EXPECT_NE(read_hardware_profile_json(R"({"connector":"web_socket"})")->connector, ConnectorKind::simulated);
}

TEST(ProfileJsonReader, WriteReadWriteIsStable) {
  HardwareProfile p;
  p.id = "user:1700000000000";
  p.name = "Röster \"7\"\\\n\t\x01";
  p.connector = ConnectorKind::modbus_tcp;
  p.temp_unit = TempUnit::F;
  p.read_interval_ms = UINT64_MAX;
  p.schema_version = 4000000000u;
  p.signal.smoothing = 0.1 + 0.2;
  p.signal.ror_window_seconds = 1e-7;
  p.modbus.registers.push_back({"bt", "Bean", RegisterSpace::input, 65535, RegisterType::float32, 0.1, -1e300});
  p.network.headers = {"X-A: 1", ""};
  p.network.json_map.push_back({"bt", "Bean", "data.items[0].bt"});
  p.phidget.channels.push_back({"p", INT32_MIN, -1, true, INT32_MAX, ProbeType::pt1000, UINT32_MAX});
  p.channels.push_back({"bt", "Bean", ChannelMetric::ror, -0.5, 1.25, ProbeType::ir});
  p.diagnostics_logging = true;
  const auto first = write_hardware_profile_json(p);
  auto back = read_hardware_profile_json(first);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, p);
  EXPECT_EQ(write_hardware_profile_json(*back), first);
  auto from_pretty = read_hardware_profile_json(write_hardware_profile_pretty_json(p));
  ASSERT_TRUE(from_pretty);
  EXPECT_EQ(*from_pretty, p);
}

TEST(ProfileJsonReader, DeepNestingIsRefusedNotACrash) {
  const std::string deep_unknown = R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(message_for(deep_unknown), "recursion limit exceeded at line 1 column 132");
  const std::string deep_ok = R"({"x":)" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_EQ(message_for(deep_ok), "(accepted)");
  const std::string deep_objects = [] {
    std::string s = "{";
    for (int i = 0; i < 200; ++i) s += R"("a":{)";
    return s;
  }();
  EXPECT_EQ(message_for(deep_objects).rfind("recursion limit exceeded", 0), 0u);
}

}  // namespace
}  // namespace quillmor::hardware
