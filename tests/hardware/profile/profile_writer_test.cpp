#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "hardware/profile/json_number_text.hpp"
#include "hardware/profile/profile_enums.hpp"
#include "hardware/profile/profile_json_writer.hpp"
#include "hardware/profile/profile_secrets.hpp"
#include "hardware/profile/profile_value.hpp"
#include "support/profile_fixtures.hpp"

namespace quillmor::hardware {
namespace {

using testing::fixture_text;

HardwareProfile profile_with_one_channel() {
  HardwareProfile p = default_hardware_profile();
  p.channels.push_back(ChannelMap{"bt", "Bean Temp", std::nullopt, 0.0, 1.0, ProbeType::k});
  return p;
}

TEST(ProfileWriter, DefaultProfileCompactAndPrettyMatchTheGoldenTexts) {
  const auto compact = write_hardware_profile_json(default_hardware_profile());
  EXPECT_EQ(compact, fixture_text("default_profile.compact.json"));
  EXPECT_EQ(compact.size(), 978u);
  const auto pretty = write_hardware_profile_pretty_json(default_hardware_profile());
  EXPECT_EQ(pretty, fixture_text("default_profile.pretty.json"));
  EXPECT_EQ(pretty.size(), 1304u);
  EXPECT_EQ(std::count(pretty.begin(), pretty.end(), '\n'), 65);
}

TEST(ProfileWriter, PrettyChannelLayout) {
  const auto pretty = write_hardware_profile_pretty_json(profile_with_one_channel());
  EXPECT_NE(pretty.find("  \"channels\": [\n"
                        "    {\n"
                        "      \"channelId\": \"bt\",\n"
                        "      \"channelName\": \"Bean Temp\",\n"
                        "      \"metric\": null,\n"
                        "      \"calibrationOffset\": 0.0,\n"
                        "      \"calibrationSlope\": 1.0,\n"
                        "      \"probeType\": \"k\"\n"
                        "    }\n"
                        "  ],\n"
                        "  \"diagnosticsLogging\": false\n}"),
            std::string::npos)
      << pretty;
}

TEST(ProfileWriter, NestedListsIndentByLevel) {
  HardwareProfile p;
  p.network.headers = {"X-A: 1"};
  p.modbus.registers.push_back({"bt", "Bean", RegisterSpace::input, 7, RegisterType::float32, 0.1, -2.5});
  p.phidget.channels.push_back({"phidget:0", 0, -1, false, 3, ProbeType::j, 256});
  const auto pretty = write_hardware_profile_pretty_json(p);
  EXPECT_NE(pretty.find("    \"headers\": [\n      \"X-A: 1\"\n    ],\n"), std::string::npos) << pretty;
  EXPECT_NE(pretty.find("    \"registers\": [\n      {\n        \"channelId\": \"bt\",\n"), std::string::npos);
  EXPECT_NE(pretty.find("        \"offset\": -2.5\n      }\n    ]\n  },\n"), std::string::npos);
  EXPECT_NE(pretty.find("        \"hubPort\": -1,\n"), std::string::npos);
  EXPECT_EQ(pretty.find(" \n"), std::string::npos) << "no line ends in a blank";
  const auto compact = write_hardware_profile_json(p);
  EXPECT_EQ(Value::parse(compact).dump(), compact) << "the compact text has no whitespace outside strings";
  EXPECT_EQ(Value::parse(pretty).dump(), compact) << "both layouts hold the same members";
}

TEST(ProfileWriter, StringEscapesAreTheSameInBothLayouts) {
  HardwareProfile p;
  p.name = std::string("q\"b\\n\nt\tc\x01\x1f/\xc3\xa9\b\f\r", 17);
  const std::string escaped = R"("q\"b\\n\nt\tc\u0001\u001f/é\b\f\r")";
  EXPECT_NE(write_hardware_profile_json(p).find("\"name\":" + escaped + ","), std::string::npos);
  const auto pretty = write_hardware_profile_pretty_json(p);
  EXPECT_NE(pretty.find("\n  \"name\": " + escaped + ",\n"), std::string::npos);
  EXPECT_EQ(std::count(pretty.begin(), pretty.end(), '\n'), 65) << "escapes leave the line structure alone";
}

TEST(ProfileWriter, NumberForms) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0.0, "0.0"},       {15.0, "15.0"},      {1.0, "1.0"},          {0.1, "0.1"},
                        {-2.5, "-2.5"},     {1e15, "1000000000000000.0"}, {1e16, "1e16"}, {1.5e-7, "1.5e-7"},
                        {0.00001, "0.00001"}, {123.456, "123.456"}, {-0.0, "-0.0"},       {1e300, "1e300"}};
  for (const auto& c : cases) {
    std::string out;
    append_json_double(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
  HardwareProfile p;
  p.signal.smoothing = std::numeric_limits<double>::quiet_NaN();
  p.signal.ror_window_seconds = std::numeric_limits<double>::infinity();
  EXPECT_NE(write_hardware_profile_json(p).find(R"("signal":{"smoothing":null,"rorWindowSeconds":null})"),
            std::string::npos);
  EXPECT_EQ(plain_double_text(1e20), "100000000000000000000.0");
  EXPECT_EQ(plain_double_text(1e-7), "0.0000001");
  EXPECT_EQ(plain_double_text(1000.0), "1000.0");
}

TEST(ProfileEnums, NamesAndCodes) {
  EXPECT_EQ(enum_name(ConnectorKind::web_socket), "web_socket");
  EXPECT_EQ(connector_status_name(ConnectorKind::web_socket), "websocket");
  EXPECT_EQ(connector_status_name(ConnectorKind::modbus_tcp), "modbus_tcp");
  EXPECT_EQ(connector_display_name(ConnectorKind::http_polling), "HttpPolling");
  EXPECT_EQ(connector_display_name(ConnectorKind::phidget), "Phidget");
  EXPECT_EQ(enum_from_name<ConnectorKind>("websocket"), std::nullopt);
  EXPECT_EQ(enum_from_name<ConnectorKind>("phidget"), ConnectorKind::phidget);
  EXPECT_EQ(static_cast<int>(ConnectorKind::phidget), 12);
  EXPECT_EQ(write_temp_unit_field(TempUnit::F), "F");
  EXPECT_EQ(write_metric_name(ChannelMetric::cooling_tray), "cooling_tray");
  EXPECT_EQ(enum_from_name<ChannelMetric>("BT"), std::nullopt);
}

TEST(ProfileValue, DiagnosticsFormSortsKeysAndCarriesNoSecret) {
  HardwareProfile p = profile_with_one_channel();
  p.network.auth_token = "tok-123";
  p.network.url = "https://user:hunter2@example.test:8443/live";
  p.network.headers = {"Authorization: Bearer abc", "cookie: s=1", "Proxy-Authorization: Basic xyz", "X-Plant: 7"};
  p.phidget.channels.push_back({"phidget:0", -5, -1, true, 0, ProbeType::k, 256});
  p.signal.smoothing = std::nan("");
  const Json tree = hardware_profile_to_value(p);
  const std::string text = tree.dump();
  for (const char* secret : {"tok-123", "hunter2", "abc", "s=1", "xyz"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(tree["network"]["authToken"], "");
  EXPECT_EQ(tree["network"]["url"], "https://user:redacted@example.test:8443/live");
  EXPECT_EQ(tree["network"]["headers"], Json::parse(R"(["Authorization: redacted","cookie: redacted",
      "Proxy-Authorization: redacted","X-Plant: 7"])"));
  EXPECT_EQ(tree["phidget"]["channels"][0]["hubPort"], -1);
  EXPECT_EQ(tree["phidget"]["channels"][0]["serialNumber"], -5);
  EXPECT_TRUE(tree["channels"][0]["metric"].is_null());
  EXPECT_TRUE(tree["signal"]["smoothing"].is_null());
  std::vector<std::string> keys;
  for (const auto& [key, v] : tree.items()) keys.push_back(key);
  EXPECT_EQ(keys.front(), "channels");
  EXPECT_EQ(keys.back(), "timeoutMs");
  EXPECT_EQ(keys.size(), 19u);
}

TEST(ProfileValue, CommandResultKeepsDeclarationOrder) {
  EXPECT_EQ(hardware_profile_result(default_hardware_profile()).dump(), fixture_text("default_profile.compact.json"));
}

TEST(ProfileSecrets, UrlsWithoutPasswordAreUnchanged) {
  EXPECT_EQ(url_without_password("http://host/a@b"), "http://host/a@b");
  EXPECT_EQ(url_without_password("mqtt://user@host"), "mqtt://user@host");
  EXPECT_EQ(url_without_password("not a url"), "not a url");
  EXPECT_EQ(url_without_password("ws://u:p:q@h/x?y=1"), "ws://u:redacted@h/x?y=1");
  EXPECT_EQ(header_without_secret("Authorization"), "Authorization");
  EXPECT_EQ(header_without_secret(" Cookie : a"), " Cookie : redacted");
}

}  // namespace
}  // namespace quillmor::hardware
