#include <gtest/gtest.h>

#include "hardware/profile/profile_args.hpp"
#include "hardware/profile/profile_json_writer.hpp"
#include "lib/args.hpp"

namespace quillmor::hardware {
namespace {

std::string message_for(const char* json) {
  auto profile = hardware_profile_from_value(Json::parse(json));
  return profile ? std::string("(accepted)") : profile.error().display();
}

TEST(ProfileFromValue, EmptyObjectOrArrayIsTheDefaultProfile) {
  for (const char* text : {"{}", "[]"}) {
    auto profile = hardware_profile_from_value(Json::parse(text));
    ASSERT_TRUE(profile) << text;
    EXPECT_EQ(*profile, default_hardware_profile());
  }
}

TEST(ProfileFromValue, RejectionMessages) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct HardwareProfile"},
      {"null", "invalid type: null, expected struct HardwareProfile"},
      {R"("x")", R"(invalid type: string "x", expected struct HardwareProfile)"},
      {R"({"connector":"bogus","tempUnit":"x"})",
       "unknown variant `bogus`, expected one of `simulated`, `usb_serial`, `modbus_rtu`, `modbus_tcp`, "
       "`tcp_socket`, `udp`, `http_polling`, `web_socket`, `mqtt`, `ble_gatt`, `plc_gateway`, `generic_vendor`, "
       "`phidget`"},
      {R"({"tempUnit":"c"})", "unknown variant `c`, expected `C` or `F`"},
      {R"({"readIntervalMs":1000.5})", "invalid type: floating point `1000.5`, expected u64"},
      {R"({"readIntervalMs":1000.0})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"readIntervalMs":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"modbus":{"tcpPort":70000}})", "invalid value: integer `70000`, expected u16"},
      {R"({"serial":{"dataBits":-1}})", "invalid value: integer `-1`, expected u8"},
      {R"({"phidget":{"channels":[["a",2147483648,0,false,0,"k",1]]}})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"serial":null})", "invalid type: null, expected struct SerialConfig"},
      {R"({"id":7})", "invalid type: integer `7`, expected a string"},
      {R"({"tls":1,"network":{"tls":"yes"}})", R"(invalid type: string "yes", expected a boolean)"},
      {R"({"signal":{"smoothing":"0"}})", R"(invalid type: string "0", expected f64)"},
      {R"({"channels":null})", "invalid type: null, expected a sequence"},
      {R"({"connector":5})", "invalid type: integer `5`, expected string or map"},
      {R"({"connector":{}})", "invalid value: map, expected map with a single key"},
      {R"({"connector":{"udp":null,"tcp_socket":null}})", "invalid value: map, expected map with a single key"},
      {R"({"connector":{"udp":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"channels":[{"channelId":"a","channelName":"A","metric":"BT","calibrationOffset":0,
         "calibrationSlope":1,"probeType":"k"}]})",
       "unknown variant `BT`, expected one of `bt`, `et`, `ibts`, `exhaust`, `inlet`, `drum`, `ambient`, "
       "`airflow`, `gas`, `power`, `pressure`, `humidity`, `cooling_tray`, `vacuum`, `burner`, `ror`, `custom`"},
      {R"({"registerMap":{}})", "missing field `verification`"},
      {R"({"registerMap":{"source":"x"}})", "missing field `verification`"},
      {R"({"channels":[{"channelId":"a"}]})", "missing field `channelName`"},
      {R"({"channels":[["a","A",null,0,1]]})", "invalid length 5, expected struct ChannelMap with 6 elements"},
      {R"({"registerMap":["unverified"]})", "invalid length 1, expected struct RegisterMapMeta with 3 elements"},
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]",
       "invalid type: integer `1`, expected a string"},
      {R"(["a","b","c","d","e",{"verification":"unverified","controllerVersion":"","source":""},1,"simulated",
          "C",1,1,{},{},{},{},{},{},[],false,null])",
       "invalid length 20, expected fewer elements in array"},
      // Members are read in ascending byte order of their keys: "channels" fails before "connector".
      {R"({"connector":1,"channels":5})", "invalid type: integer `5`, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_for(c.json), c.message) << c.json;
}

TEST(ProfileFromValue, AcceptedForms) {
  auto p = hardware_profile_from_value(Json::parse(R"({
      "connector": {"udp": null}, "serial": {"baudRate": 9600}, "reconnect": {"enabled": false},
      "network": {"clientId": ""}, "unknownKey": {"deep": [1, 2, {"x": null}]},
      "channels": [["bt", "Bean", null, 0, 1, "k"], {"channelId": "et", "channelName": "Exhaust",
                    "calibrationOffset": 0.5, "calibrationSlope": 1, "probeType": "vendor"}],
      "signal": {"smoothing": 1},
      "phidget": {"channels": [{"channelId": "p", "serialNumber": 0, "hubPort": -1, "isHubPortDevice": false,
                                "channel": 0, "probeType": "k", "dataIntervalMs": 256}]}})"));
  ASSERT_TRUE(p) << p.error().display();
  EXPECT_EQ(p->connector, ConnectorKind::udp);
  EXPECT_EQ(p->serial.baud_rate, 9600u);
  EXPECT_EQ(p->serial.dialect, LineDialect::tc4_ascii);
  EXPECT_FALSE(p->reconnect.enabled);
  EXPECT_EQ(p->reconnect.base_delay_ms, 1000u);
  EXPECT_EQ(p->reconnect.max_delay_ms, 15000u);
  EXPECT_EQ(p->network.client_id, "");
  ASSERT_EQ(p->channels.size(), 2u);
  EXPECT_EQ(p->channels[0].metric, std::nullopt);
  EXPECT_EQ(p->channels[1].metric, std::nullopt);
  EXPECT_EQ(p->channels[1].calibration_slope, 1.0);
  EXPECT_EQ(p->signal.smoothing, 1.0);
  EXPECT_EQ(p->phidget.channels.at(0).hub_port, -1);

  auto short_array = hardware_profile_from_value(Json::parse(R"(["x", "X", "Machine X"])"));
  ASSERT_TRUE(short_array);
  HardwareProfile expected = default_hardware_profile();
  expected.id = "x";
  expected.name = "X";
  expected.machine = "Machine X";
  EXPECT_EQ(*short_array, expected);
}

TEST(ProfileFromValue, WrittenProfileReadsBackTheSame) {
  HardwareProfile p;
  p.id = "user:1";
  p.connector = ConnectorKind::web_socket;
  p.channels.push_back({"bt", "Bean", ChannelMetric::bt, 0.25, 1.0, ProbeType::pt100});
  p.modbus.registers.push_back({"bt", "Bean", RegisterSpace::input, 7, RegisterType::float32, 0.1, -2.5});
  p.network.json_map.push_back({"bt", "Bean", "data.items[0].bt"});
  auto back = hardware_profile_from_value(Json::parse(write_hardware_profile_json(p)));
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, p);
}

TEST(ProfileArg, MissingOrRejectedArgumentNamesKeyAndCommand) {
  Call call;
  call.name = "hardware_start";
  call.args = Json::object();
  try {
    (void)profile_arg(call);
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(),
                 "invalid args `profile` for command `hardware_start`: command hardware_start missing required key "
                 "profile");
  }
  call.args = Json::parse(R"({"profile": {"tempUnit": "K"}})");
  try {
    (void)profile_arg(call);
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(),
                 "invalid args `profile` for command `hardware_start`: unknown variant `K`, expected `C` or `F`");
  }
  call.args = Json::parse(R"({"profile": {"id": "abc"}})");
  EXPECT_EQ(profile_arg(call).id, "abc");
}

}  // namespace
}  // namespace quillmor::hardware
