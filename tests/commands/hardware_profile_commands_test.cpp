#include <gtest/gtest.h>

#include "support/profile_fixtures.hpp"
#include "support/headless_app.hpp"
#include "support/in_process_app.hpp"

namespace quillmor {
namespace {

using testing::fixture_text;

TEST(HardwareProfileCommands, ValidateAnswersTheProfileOrThePositionedMessage) {
  testing::InProcessApp app;
  auto ok = app.call("hardware_profile_validate", {{"json", R"({"connector": {"udp": null}, "extra": [1]})"}});
  ASSERT_TRUE(ok.ok) << ok.error();
  Json expected = Json::parse(fixture_text("default_profile.compact.json"));
  expected["connector"] = "udp";
  EXPECT_EQ(ok.value, expected);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "invalid profile JSON: EOF while parsing a value at line 1 column 0"},
      {"{} x", "invalid profile JSON: trailing characters at line 1 column 4"},
      {R"({"id":"a",
"id":"b"})", "invalid profile JSON: duplicate field `id` at line 2 column 4"},
  };
  for (const auto& c : cases) {
    auto failed = app.call("hardware_profile_validate", {{"json", c.text}});
    ASSERT_FALSE(failed.ok) << c.text;
    EXPECT_EQ(failed.error(), c.error);
  }
  auto not_text = app.call("hardware_profile_validate", {{"json", Json::object()}});
  ASSERT_FALSE(not_text.ok);
  EXPECT_EQ(not_text.error(),
            "invalid args `json` for command `hardware_profile_validate`: invalid type: map, expected a string");
}

TEST(HardwareProfileCommands, ExportWritesThePrettyTextWithoutSecrets) {
  testing::InProcessApp app;
  for (Json empty : {Json::object(), Json::array()}) {
    auto exported = app.call("hardware_profile_export", {{"profile", empty}});
    ASSERT_TRUE(exported.ok) << exported.error();
    EXPECT_EQ(exported.value, fixture_text("default_profile.pretty.json"));
  }

  Json profile = {{"id", "user:1"},
                  {"connector", "http_polling"},
                  {"network",
                   {{"authToken", "s3cret-token"},
                    {"url", "https://ops:pa55@plant.example/api"},
                    {"headers", {"Authorization: Bearer s3cret-token", "X-Line: 2"}}}}};
  auto exported = app.call("hardware_profile_export", {{"profile", profile}});
  ASSERT_TRUE(exported.ok) << exported.error();
  const std::string text = exported.value.get<std::string>();
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("pa55"), std::string::npos);
  EXPECT_NE(text.find("\n    \"authToken\": \"\",\n"), std::string::npos);
  EXPECT_NE(text.find("\"X-Line: 2\""), std::string::npos);

  // The exported text reads back through validation as the same profile, the secrets gone.
  auto back = app.call("hardware_profile_validate", {{"json", text}});
  ASSERT_TRUE(back.ok) << back.error();
  EXPECT_EQ(back.value["id"], "user:1");
  EXPECT_EQ(back.value["network"]["authToken"], "");
  EXPECT_EQ(back.value["network"]["url"], "https://ops:redacted@plant.example/api");

  auto missing = app.call("hardware_profile_export", Json::object());
  ASSERT_FALSE(missing.ok);
  EXPECT_EQ(missing.error(),
            "invalid args `profile` for command `hardware_profile_export`: command hardware_profile_export missing "
            "required key profile");
  auto rejected = app.call("hardware_profile_export", {{"profile", {{"readIntervalMs", 1000.5}}}});
  ASSERT_FALSE(rejected.ok);
  EXPECT_EQ(rejected.error(),
            "invalid args `profile` for command `hardware_profile_export`: invalid type: floating point `1000.5`, "
            "expected u64");
}

// The three commands over the real program's loopback socket, as the page calls them.
TEST(HardwareProfileCommands, OverTheLoopbackHost) {
  testing::HeadlessApp program;
  testing::IpcClient ipc(program.port(), program.token());

  auto presets = ipc.call("hardware_presets");
  ASSERT_TRUE(presets.ok) << presets.value.dump();
  ASSERT_EQ(presets.value.size(), 57u);
  EXPECT_EQ(presets.value[0], Json::parse(fixture_text("default_profile.compact.json")));
  EXPECT_EQ(presets.value[8]["id"], "preset:loring_s7");
  EXPECT_EQ(presets.value[56]["id"], "preset:imf_custom");
  EXPECT_EQ(presets.value[13]["registerMap"]["source"].get<std::string>().find("Probat P05 scaffold"), 9u);

  auto exported = ipc.call("hardware_profile_export", {{"profile", Json::array()}});
  ASSERT_TRUE(exported.ok) << exported.value.dump();
  EXPECT_EQ(exported.value, fixture_text("default_profile.pretty.json"));

  auto validated = ipc.call("hardware_profile_validate", {{"json", exported.value}});
  ASSERT_TRUE(validated.ok) << validated.value.dump();
  EXPECT_EQ(validated.value, Json::parse(fixture_text("default_profile.compact.json")));

  auto refused = ipc.call("hardware_profile_validate", {{"json", R"({"connector":"websocket"})"}});
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.value,
            "invalid profile JSON: unknown variant `websocket`, expected one of `simulated`, `usb_serial`, "
            "`modbus_rtu`, `modbus_tcp`, `tcp_socket`, `udp`, `http_polling`, `web_socket`, `mqtt`, `ble_gatt`, "
            "`plc_gateway`, `generic_vendor`, `phidget` at line 1 column 24");

  auto bad_arg = ipc.call("hardware_profile_export", {{"profile", {{"connector", 5}}}});
  ASSERT_FALSE(bad_arg.ok);
  EXPECT_EQ(bad_arg.value,
            "invalid args `profile` for command `hardware_profile_export`: invalid type: integer `5`, expected "
            "string or map");
}

}  // namespace
}  // namespace quillmor
