#include <gtest/gtest.h>

#include <set>

#include "hardware/profile/presets.hpp"
#include "hardware/profile/profile_json_reader.hpp"
#include "hardware/profile/profile_json_writer.hpp"

namespace quillmor::hardware {
namespace {

TEST(PresetCatalogue, OrderAndIdentity) {
  const auto catalogue = builtin_preset_catalogue();
  ASSERT_EQ(catalogue.size(), 57u);
  EXPECT_EQ(catalogue[0], default_hardware_profile());
  EXPECT_EQ(catalogue[1].id, "preset:tc4_artisan");
  EXPECT_EQ(catalogue[7].id, "preset:phidget");
  EXPECT_EQ(catalogue[8].id, "preset:loring_s7");
  EXPECT_EQ(catalogue[12].id, "preset:loring_custom");
  EXPECT_EQ(catalogue[12].machine, "Loring custom");
  EXPECT_EQ(catalogue[13].id, "preset:probat_p05");
  EXPECT_EQ(catalogue[56].id, "preset:imf_custom");
  EXPECT_EQ(catalogue[56].name, "IMF (Custom / PLC)");
  std::set<std::string> ids;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const auto& p = catalogue[i];
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
    if (i > 0) EXPECT_EQ(p.id.rfind("preset:", 0), 0u) << p.id;
    // Every preset reads back from its own compact text unchanged.
    auto back = read_hardware_profile_json(write_hardware_profile_json(p));
    ASSERT_TRUE(back) << p.id;
    EXPECT_EQ(*back, p) << p.id;
  }
}

TEST(PresetCatalogue, TemplatesKeepDefaultsScaffoldsNeedAnAddress) {
  const auto catalogue = builtin_preset_catalogue();
  for (std::size_t i = 1; i <= 7; ++i) {
    EXPECT_EQ(catalogue[i].timeout_ms, 1500u) << catalogue[i].id;
    EXPECT_EQ(catalogue[i].modbus.tcp_host, "127.0.0.1") << catalogue[i].id;
    EXPECT_TRUE(catalogue[i].manufacturer.empty()) << catalogue[i].id;
  }
  for (std::size_t i = 8; i < catalogue.size(); ++i) {
    const auto& p = catalogue[i];
    EXPECT_EQ(p.connector, ConnectorKind::modbus_tcp) << p.id;
    EXPECT_EQ(p.timeout_ms, 2000u) << p.id;
    EXPECT_EQ(p.modbus.tcp_host, "") << p.id;
    EXPECT_TRUE(p.modbus.registers.empty() && p.channels.empty()) << p.id;
    EXPECT_EQ(p.register_map.verification, VerificationLevel::unverified);
    EXPECT_NE(p.register_map.source.find("\xE2\x80\x94"), std::string::npos) << "em dash in UTF-8: " << p.id;
  }
  EXPECT_EQ(catalogue[8].manufacturer, "loring");
  EXPECT_EQ(catalogue[8].register_map.source,
            "Built-in scaffold. No register addresses are included \xE2\x80\x94 import a model-specific Loring map "
            "or run guided discovery. Not verified.");
}

TEST(PresetCatalogue, ProbatP05Scaffold) {
  HardwareProfile expected = default_hardware_profile();
  expected.id = "preset:probat_p05";
  expected.name = "Probat P05";
  expected.machine = "Probat P05";
  expected.manufacturer = "probat";
  expected.model = "p05";
  expected.connector = ConnectorKind::modbus_tcp;
  expected.timeout_ms = 2000;
  expected.modbus.tcp_host = "";
  expected.register_map.source =
      "Built-in Probat P05 scaffold. No register addresses are included and the transport is a sensible default "
      "\xE2\x80\x94 confirm the connection, then import a model-specific map or run guided discovery. Not verified.";
  EXPECT_EQ(builtin_preset_catalogue().at(13), expected);
  EXPECT_EQ(build_maker_presets("probat", {{"p05", "Probat P05"}}).at(0), expected);
  EXPECT_EQ(expected.read_interval_ms, 1000u);
  EXPECT_EQ(expected.modbus.tcp_port, 502);
  EXPECT_EQ(expected.modbus.slave_id, 1);
}

TEST(PresetCatalogue, GenericTemplates) {
  const auto c = builtin_preset_catalogue();
  const auto& tc4 = c[1];
  ASSERT_EQ(tc4.channels.size(), 2u);
  EXPECT_EQ(tc4.channels[0], (ChannelMap{"ch2", "Channel 2", ChannelMetric::bt, 0.0, 1.0, ProbeType::k}));
  EXPECT_EQ(tc4.connector, ConnectorKind::usb_serial);
  EXPECT_EQ(c[2].serial.dialect, LineDialect::csv_line);
  EXPECT_EQ(c[2].serial.baud_rate, 9600u);
  EXPECT_EQ(c[3].modbus.registers.at(1),
            (ModbusRegister{"et", "Exhaust Temp", RegisterSpace::holding, 2, RegisterType::float32, 1.0, 0.0}));
  EXPECT_EQ(c[4].connector, ConnectorKind::modbus_rtu);
  EXPECT_TRUE(c[4].modbus.registers.empty() && c[4].channels.empty());
  EXPECT_EQ(c[5].network.host, "192.168.1.50");
  EXPECT_EQ(c[5].network.port, 8080);
  EXPECT_EQ(c[6].network.url.rfind("http://", 0), 0u);
  EXPECT_TRUE(c[6].network.url.ends_with("/api/live"));
  EXPECT_EQ(c[6].network.json_map.at(0), (JsonFieldMap{"bt", "Bean Temp", "data.bt"}));
  EXPECT_EQ(c[7].phidget.channels.at(1), (PhidgetChannelCfg{"phidget:1", 0, -1, false, 1, ProbeType::k, 256}));
  EXPECT_EQ(c[7].channels.at(1), (ChannelMap{"phidget:1", "Phidget ch1", ChannelMetric::et, 0.0, 1.0, ProbeType::k}));
}

}  // namespace
}  // namespace quillmor::hardware
