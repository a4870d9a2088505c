/*
 * Checks how serial_port_from_chain turns a tty node and its ancestors, nearest first, into a port
 * description. The chains are built by hand, so no hardware is needed. Attachment type comes from
 * what the chain holds, and USB ids and texts come from the usb_device node's attributes. A result
 * without a value means the node is not offered as a port.
 */
#include "platform/serial/serial_device_identity.hpp"

#include <gtest/gtest.h>

namespace quillmor::platform {
namespace {

using hardware::SerialPortType;

DeviceNode tty(std::string name, std::map<std::string, std::string> attrs = {}) {
  return DeviceNode{std::move(name), "tty", "", "", std::move(attrs)};
}

TEST(SerialDeviceIdentity, UsbAdapterCarriesItsIdentity) {
  std::vector<DeviceNode> chain = {
      tty("ttyUSB0"),
      {"ttyUSB0", "usb-serial", "", "ftdi_sio", {}},
      {"1-1:1.0", "usb", "usb_interface", "ftdi_sio", {}},
      {"1-1", "usb", "usb_device", "usb",
       {{"idVendor", "0403"}, {"idProduct", "6001"}, {"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}}},
  };
  auto info = serial_port_from_chain("/dev/ttyUSB0", chain);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->path, "/dev/ttyUSB0");
  EXPECT_EQ(info->type, SerialPortType::usb);
  // The attribute text is read as hexadecimal: "0403" gives 0x0403, which is 1027, not 403.
  EXPECT_EQ(info->vid, 0x0403);
  EXPECT_EQ(info->pid, 0x6001);
  EXPECT_EQ(info->manufacturer, "FTDI");
  EXPECT_EQ(info->product, "FT232R USB UART");
  EXPECT_FALSE(info->serial_number);  // a device without a serial number keeps its ids
}

// One id is absent and the other, "zz", is not hexadecimal. Both become 0, and the port keeps its
// USB type and serial number.
TEST(SerialDeviceIdentity, MissingOrUnreadableIdsReadAsZero) {
  std::vector<DeviceNode> chain = {
      tty("ttyACM0"),
      {"1-2:1.0", "usb", "usb_interface", "cdc_acm", {}},
      {"1-2", "usb", "usb_device", "usb", {{"idProduct", "zz"}, {"serial", "A1"}}},
  };
  auto info = serial_port_from_chain("/dev/ttyACM0", chain);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type, SerialPortType::usb);
  EXPECT_EQ(info->vid, 0);
  EXPECT_EQ(info->pid, 0);
  EXPECT_EQ(info->serial_number, "A1");
}

TEST(SerialDeviceIdentity, ClassifiesOtherAttachments) {
  struct Case {
    const char* name;
    std::vector<DeviceNode> chain;
    std::optional<SerialPortType> type;
  };
  // ttyS1 and ttyS0 differ in their type attribute: "0" yields no port, "4" yields one. The rfcomm
  // case has no parent node, so its name must decide.
  const Case cases[] = {
      {"virtual console", {tty("tty1")}, std::nullopt},
      {"empty legacy uart slot", {tty("ttyS1", {{"type", "0"}}), {"serial8250", "platform", "", "serial8250", {}}},
       std::nullopt},
      {"legacy uart with a chip",
       {tty("ttyS0", {{"type", "4"}}), {"serial8250", "platform", "", "serial8250", {}}},
       SerialPortType::pci},
      {"pci card", {tty("ttyS4"), {"0000:03:00.0", "pci", "", "exar_serial", {}}}, SerialPortType::pci},
      {"rfcomm link", {tty("rfcomm0")}, SerialPortType::bluetooth},
  };
  for (const auto& c : cases) {
    auto info = serial_port_from_chain("/dev/x", c.chain);
    ASSERT_EQ(info.has_value(), c.type.has_value()) << c.name;
    if (info) EXPECT_EQ(info->type, *c.type) << c.name;
  }
}

}  // namespace
}  // namespace quillmor::platform
