#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "hardware/connectors/connector_factory.hpp"
#include "hardware/connectors/phidget/phidget.hpp"
#include "support/connector_reads.hpp"
#include "support/fake_phidget22.hpp"

namespace quillmor::hardware {
namespace {

using testing::read_once;
using connectors::PhidgetConnector;

PhidgetChannelCfg channel(const std::string& id, int number, ProbeType probe = ProbeType::k) {
  PhidgetChannelCfg cfg;
  cfg.channel_id = id;
  cfg.channel = number;
  cfg.hub_port = -1;
  cfg.probe_type = probe;
  return cfg;
}

HardwareProfile phidget_profile(std::vector<PhidgetChannelCfg> channels) {
  HardwareProfile profile;
  profile.id = "user:ph";
  profile.connector = ConnectorKind::phidget;
  profile.phidget.channels = std::move(channels);
  return profile;
}

class PhidgetConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_phidget_reset();
    fake_phidget_set_attached(1);
  }
  void TearDown() override { EXPECT_EQ(fake_phidget_live_channels(), 0); }
  static std::string calls() { return fake_phidget_calls(); }
};

TEST_F(PhidgetConnectorTest, TheLibraryIsFoundAtRunTime) {
  auto connector = create_connector(phidget_profile({channel("bt", 0)}));
  const auto info = connector->describe();
  EXPECT_TRUE(info.available);
  EXPECT_TRUE(info.supports_discovery);
  EXPECT_EQ(info.transport, "phidget");
  EXPECT_EQ(info.channels, (std::vector<std::string>{"bt"}));
  EXPECT_EQ(connector->kind(), ConnectorKind::phidget);
}

TEST_F(PhidgetConnectorTest, ConfiguresEachChannelAndReadsTheHandlersValue) {
  auto hub = channel("et", 3, ProbeType::pt100);
  hub.is_hub_port_device = true;
  hub.hub_port = 2;
  hub.serial_number = 4711;
  hub.data_interval_ms = 250;
  PhidgetConnector connector(phidget_profile({channel("bt", 1, ProbeType::j), hub}));
  ASSERT_TRUE(connector.connect().ok());
  EXPECT_EQ(calls(),
            "create;channel=1;open(8000);thermocouple=1;interval=50;"
            "create;serial=4711;hubPortDevice=1;hubPort=2;open(8000);thermocouple=2;interval=250;");

  // Before any change event the read asks the library for the current temperature.
  fake_phidget_set_temperature(150.25, 1);
  auto polled = read_once(connector);
  ASSERT_TRUE(polled.ok());
  ASSERT_EQ(polled->size(), 2u);
  EXPECT_EQ(polled->at(0).value, 150.25);
  EXPECT_EQ(polled->at(0).device_id, "phidget");
  EXPECT_EQ(polled->at(0).connector_type, "phidget");
  EXPECT_EQ(polled->at(1).channel_id, "et");
  EXPECT_EQ(polled->at(1).channel_name, "et");
  EXPECT_EQ(polled->at(1).sequence_number, 0u);

  // A change event from the library's own thread: every read repeats it until the next one.
  fake_phidget_emit(201.5);
  fake_phidget_set_temperature(0.0, 0);
  for (std::uint64_t sequence = 1; sequence <= 2; ++sequence) {
    auto batch = read_once(connector);
    ASSERT_TRUE(batch.ok());
    ASSERT_EQ(batch->size(), 2u);
    EXPECT_EQ(batch->at(0).value, 201.5);
    EXPECT_EQ(batch->at(0).sequence_number, sequence);
  }
  connector.disconnect();
  EXPECT_TRUE(read_once(connector)->empty());
}

TEST_F(PhidgetConnectorTest, NoValueYetGivesAnEmptyBatchButUsesASequenceNumber) {
  PhidgetConnector connector(phidget_profile({channel("bt", 0)}));
  ASSERT_TRUE(connector.connect().ok());
  EXPECT_TRUE(read_once(connector)->empty());
  fake_phidget_emit(100.0);
  EXPECT_EQ(read_once(connector)->front().sequence_number, 1u);
}

TEST_F(PhidgetConnectorTest, ADetachedBoardStopsReportingItsLastTemperature) {
  PhidgetConnector connector(phidget_profile({channel("bt", 0)}));
  ASSERT_TRUE(connector.connect().ok());
  fake_phidget_emit(180.0);
  ASSERT_EQ(read_once(connector)->size(), 1u);
  fake_phidget_plug(0);
  auto gone = read_once(connector);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().text(), "[disconnected] Phidget channel bt detached");
  // Back on USB: readings resume with fresh values only.
  fake_phidget_plug(1);
  fake_phidget_set_temperature(0.0, 0);
  EXPECT_TRUE(read_once(connector)->empty());
  fake_phidget_emit(185.0);
  EXPECT_EQ(read_once(connector)->front().value, 185.0);
}

TEST_F(PhidgetConnectorTest, OpenFailuresBusyOrNotAttached) {
  fake_phidget_fail_open(0x10, "Resource Busy");
  PhidgetConnector busy(phidget_profile({channel("bt", 0)}));
  auto held = busy.connect();
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(held.error().kind, ConnectorErrorKind::busy_port);
  EXPECT_TRUE(held.error().message.ends_with("(Resource Busy)")) << held.error().message;

  fake_phidget_fail_open(0, nullptr);
  fake_phidget_set_attached(0);
  PhidgetConnector absent(phidget_profile({channel("bt", 0)}));
  auto timed_out = absent.connect();
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error().text(),
            "[disconnected] Phidget channel bt did not attach within 8s. Check the 1048 is plugged into USB and not "
            "held by another app. (Timed Out)");

  fake_phidget_fail_open(77, "strange");
  EXPECT_TRUE(absent.connect().error().message.ends_with("(Unknown)"));
}

TEST_F(PhidgetConnectorTest, ReconnectTearsDownTheOpenChannelsFirst) {
  PhidgetConnector connector(phidget_profile({channel("bt", 0), channel("et", 1)}));
  ASSERT_TRUE(connector.connect().ok());
  fake_phidget_reset();
  fake_phidget_set_attached(1);
  // The next connect tears the two channels down and opens them again.
  ASSERT_TRUE(connector.connect().ok());
  EXPECT_EQ(calls().substr(0, 26), "close;delete;close;delete;");
  EXPECT_EQ(fake_phidget_live_channels(), 2);
  connector.disconnect();
  EXPECT_EQ(fake_phidget_live_channels(), 0);
}

TEST_F(PhidgetConnectorTest, EmptyChannelListAndMissingLibrary) {
  PhidgetConnector empty(phidget_profile({}));
  EXPECT_EQ(empty.connect().error().text(), "[config] no phidget channels configured");

  PhidgetConnector no_library(phidget_profile({channel("bt", 0)}), nullptr);
  EXPECT_FALSE(no_library.describe().available);
  EXPECT_EQ(no_library.connect().error().kind, ConnectorErrorKind::missing_driver);
  EXPECT_TRUE(no_library.discover()->empty());
  EXPECT_TRUE(read_once(no_library)->empty());
}

TEST_F(PhidgetConnectorTest, DiscoverReportsOneAttachedSensor) {
  fake_phidget_set_serial(52341);
  PhidgetConnector connector(phidget_profile({}));
  auto found = connector.discover();
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found->size(), 1u);
  const auto json = discovery::device_to_json(found->front());
  EXPECT_EQ(json["id"], "phidget:52341");
  EXPECT_EQ(json["channel"], "phidget");
  EXPECT_EQ(json["confidence"], "probable");
  EXPECT_EQ(json["displayName"], "Phidget temperature interface (sn 52341)");
  EXPECT_EQ(json["fingerprintId"], "phidget_temperature");
  EXPECT_EQ(json["suggestedProtocol"], "phidget");
  EXPECT_EQ(json["raw"]["phidgetSerial"], 52341);
  EXPECT_TRUE(json["raw"]["serialPort"].is_null());
  EXPECT_NE(calls().find("open(1200)"), std::string::npos);

  fake_phidget_set_attached(0);
  EXPECT_TRUE(connector.discover()->empty());
}

}  // namespace
}  // namespace quillmor::hardware
