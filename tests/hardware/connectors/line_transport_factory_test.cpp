/*
 * Checks which connector the factory builds for each line-based or Modbus profile kind, then runs
 * one of the aliased kinds end to end over a pseudo-terminal. Profiles start from the default one
 * and change only what a test needs.
 */
#include <gtest/gtest.h>

#include <thread>

#include "hardware/connectors/connector_factory.hpp"
#include "support/pty_pair.hpp"

namespace quillmor::hardware {
namespace {

using namespace std::chrono_literals;

TEST(LineTransportFactory, EachKindGetsItsTransport) {
  struct Case {
    ConnectorKind kind;
    ConnectorKind reported;
    const char* transport;
    bool discovers;
  };
  // Two kinds are aliases and report the kind they are built as: generic_vendor becomes usb_serial
  // and plc_gateway becomes modbus_tcp. Only the serial line supports discovery, and its search is
  // not run here because the result would depend on the machine.
  const Case cases[] = {
      {ConnectorKind::usb_serial, ConnectorKind::usb_serial, "usb_serial", true},
      {ConnectorKind::generic_vendor, ConnectorKind::usb_serial, "usb_serial", true},
      {ConnectorKind::modbus_rtu, ConnectorKind::modbus_rtu, "modbus_rtu", false},
      {ConnectorKind::modbus_tcp, ConnectorKind::modbus_tcp, "modbus_tcp", false},
      {ConnectorKind::plc_gateway, ConnectorKind::modbus_tcp, "modbus_tcp", false},
      {ConnectorKind::tcp_socket, ConnectorKind::tcp_socket, "tcp_socket", false},
      {ConnectorKind::udp, ConnectorKind::udp, "udp", false},
  };
  for (const auto& c : cases) {
    HardwareProfile profile = default_hardware_profile();
    profile.connector = c.kind;
    auto connector = create_connector(profile);
    EXPECT_EQ(connector->kind(), c.reported) << c.transport;
    auto info = connector->describe();
    EXPECT_EQ(info.transport, c.transport);
    EXPECT_TRUE(info.available);
    EXPECT_EQ(info.supports_discovery, c.discovers);
    if (!c.discovers) {
      // Nothing to search: an empty list without touching the network.
      auto found = connector->discover();
      ASSERT_TRUE(found.ok());
      EXPECT_TRUE(found->empty());
    }
  }
}

TEST(LineTransportFactory, GenericVendorReadsLikeTheSerialLine) {
  testing::PtyPair pty;
  HardwareProfile profile = default_hardware_profile();
  profile.id = "user:3";
  profile.connector = ConnectorKind::generic_vendor;
  profile.timeout_ms = 200;
  profile.serial.port = pty.device_path();
  profile.serial.dialect = LineDialect::tc4_ascii;
  auto connector = create_connector(profile);
  ASSERT_TRUE(connector->connect().ok());
  std::string poll;
  // The read blocks while it sends its poll and waits for the answer, so the far end has to be
  // played from a second thread.
  std::thread board([&] {
    poll = pty.read(5s, true);
    pty.write("21,190,200\n");  // the answer to the poll
  });
  auto batch = connector->read({});
  // Join before any assertion: a failed ASSERT returns at once, and destroying a thread that is
  // still joinable ends the whole program. It also makes poll ready to be read here.
  board.join();
  ASSERT_TRUE(batch.ok()) << batch.error().text();
  ASSERT_EQ(batch->size(), 3u);
  EXPECT_EQ((*batch)[0].connector_type, "usb_serial");
  EXPECT_EQ(poll, "READ\n");
}

}  // namespace
}  // namespace quillmor::hardware
