/*
 * Checks how listed serial ports become DiscoveredDevice records and how such a record is written
 * as JSON. match_usb_fingerprint classifies a single port, while scan_usb_serial first drops the
 * ports that must not be reported. Expected names, row counts and positions repeat the contents of
 * the fingerprint and chip tables, so a change to those tables has to be made here as well.
 */
#include <gtest/gtest.h>

#include "discovery/fingerprints.hpp"
#include "discovery/scanners.hpp"

namespace quillmor::discovery {
namespace {

// The product comes before the manufacturer in the parameters but after it in UsbIdentity, so the
// two swap places in the initializer.
EnumeratedPort usb_port(std::string path, std::uint16_t vid, std::uint16_t pid,
                        std::optional<std::string> product = std::nullopt,
                        std::optional<std::string> manufacturer = std::nullopt) {
  return {std::move(path), UsbIdentity{vid, pid, std::move(manufacturer), std::move(product), std::nullopt}};
}

// A row in the device table gives a known device under the table's name, and the port's own
// product "STM32" is ignored. A bridge chip gives only a probable device, with the product
// appended if there is one. Otherwise the name falls back from product to manufacturer to the ids
// in four-digit lower-case hex, as in 0a5c:0001.
TEST(UsbFingerprint, ClassifiesPortsByTheTwoTables) {
  struct Case {
    const char* what;
    EnumeratedPort port;
    DiscoveryConfidence confidence;
    std::string name;
    std::optional<std::string> fingerprint;
    std::optional<std::string> protocol;
  };
  const Case cases[] = {
      {"known roaster", usb_port("/dev/ttyACM0", 0x0483, 0x5741, "STM32"), DiscoveryConfidence::known,
       "Aillio Bullet R1", "aillio_bullet_r1", "usb_hid"},
      {"second known row", usb_port("/dev/ttyACM1", 0x0483, 0xa27e), DiscoveryConfidence::known, "Aillio Bullet R2",
       "aillio_bullet_r2", "usb_hid"},
      {"bridge chip with product", usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "TC4 board"),
       DiscoveryConfidence::probable, "FTDI FT232 \u2014 TC4 board", std::nullopt, "modbus_rtu"},
      {"bridge chip without product", usb_port("/dev/ttyUSB1", 0x0403, 0x6001, std::nullopt, "FTDI"),
       DiscoveryConfidence::probable, "FTDI FT232", std::nullopt, "modbus_rtu"},
      {"CH340", usb_port("/dev/ttyUSB2", 0x1a86, 0x7523), DiscoveryConfidence::probable, "WinChipHead CH340",
       std::nullopt, "modbus_rtu"},
      {"unknown, product named", usb_port("/dev/ttyACM2", 0x2341, 0x0043, "Arduino Uno", "Arduino"),
       DiscoveryConfidence::unknown, "Arduino Uno", std::nullopt, std::nullopt},
      {"unknown, manufacturer only", usb_port("/dev/ttyACM3", 0x2341, 0x0043, std::nullopt, "Arduino"),
       DiscoveryConfidence::unknown, "Arduino", std::nullopt, std::nullopt},
      {"unknown, no strings", usb_port("/dev/ttyACM4", 0x0a5c, 0x0001), DiscoveryConfidence::unknown,
       "USB device 0a5c:0001", std::nullopt, std::nullopt},
      // Machines without a USB identity carry vid 0 and product 0 in the table: a port with those
      // ids must not match them.
      {"vid 0 never matches a fingerprint", usb_port("/dev/ttyACM5", 0x0000, 0x0000), DiscoveryConfidence::unknown,
       "USB device 0000:0000", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiscoveredDevice d = match_usb_fingerprint(c.port);
    EXPECT_EQ(d.id, "usb-serial:" + c.port.path);
    EXPECT_EQ(d.channel, DeviceChannel::usb_serial);
    EXPECT_EQ(d.confidence, c.confidence);
    EXPECT_EQ(d.display_name, c.name);
    EXPECT_EQ(d.fingerprint_id, c.fingerprint);
    EXPECT_EQ(d.suggested_protocol, c.protocol);
    EXPECT_EQ(d.raw.serial_port, c.port.path);
    // The port's identity is read without a check here, so each case in the table must have one.
    // The raw fields have to match the port even where the display name does not use them.
    EXPECT_EQ(d.raw.usb_vid, c.port.usb->vid);
    EXPECT_EQ(d.raw.usb_pid, c.port.usb->pid);
    EXPECT_EQ(d.raw.usb_product, c.port.usb->product);
    EXPECT_EQ(d.raw.usb_manufacturer, c.port.usb->manufacturer);
  }
}

// Rows are checked by index, so inserting one in the middle shifts the expectations after it, even
// if the counts are corrected.
TEST(UsbFingerprint, TablesHoldTheirRowsInOrder) {
  auto rows = device_fingerprints();
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].id, "aillio_bullet_r1");
  EXPECT_EQ(rows[7].id, "phidget_1048_thermocouple");
  EXPECT_EQ(rows[2].default_tcp_port, 502);
  EXPECT_FALSE(rows[2].default_host.empty());
  EXPECT_EQ(rows[6].ble_name_prefix, "Santoker_");
  auto chips = usb_serial_chips();
  ASSERT_EQ(chips.size(), 5u);
  EXPECT_EQ(chips[4].name, "Prolific PL2303");
}

// The result follows the order of the input, not the confidence: the probable CP2102 bridge stays
// ahead of the known roaster listed after it.
TEST(UsbSerialScan, SkipsBluetoothAndNonUsbPortsAndKeepsOrder) {
  std::vector<EnumeratedPort> ports = {
      {"/dev/ttyS0", std::nullopt},                                 // built-in
      usb_port("/dev/cu.Bluetooth-Incoming-Port", 0x0403, 0x6001),  // never reported, even with ids
      usb_port("/dev/ttyUSB0", 0x10c4, 0xea60, "CP2102"),
      usb_port("/dev/ttyACM0", 0x0483, 0x5741),
  };
  auto devices = scan_usb_serial(ports);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].id, "usb-serial:/dev/ttyUSB0");
  EXPECT_EQ(devices[0].display_name, "Silicon Labs CP210x \u2014 CP2102");
  EXPECT_EQ(devices[1].id, "usb-serial:/dev/ttyACM0");
  EXPECT_TRUE(scan_ble().empty());
  EXPECT_TRUE(scan_modbus().empty());
  EXPECT_TRUE(scan_phidget().empty());
}

TEST(DiscoveredDeviceJson, WritesEveryKeyInOrderWithNulls) {
  auto d = match_usb_fingerprint(usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "TC4"));
  // usb_port leaves the serial number empty, so it is set by hand to cover that key with a value.
  d.raw.usb_serial_number = "A1";
  // Comparing text rather than parsed JSON also fixes the key order and the explicit nulls. Ids
  // are written in decimal: 0x0403 is 1027 and 0x6001 is 24577. The dash is expected as plain
  // UTF-8, not as an escape.
  const std::string expected =
      R"({"id":"usb-serial:/dev/ttyUSB0","channel":"usb_serial","confidence":"probable",)"
      R"("displayName":"FTDI FT232 — TC4","fingerprintId":null,"raw":{"serialPort":"/dev/ttyUSB0",)"
      R"("usbVid":1027,"usbPid":24577,"usbManufacturer":null,"usbProduct":"TC4","usbSerialNumber":"A1",)"
      R"("bleName":null,"bleAddress":null,"tcpHost":null,"tcpPort":null,"phidgetDeviceId":null,)"
      R"("phidgetSerial":null},"suggestedProtocol":"modbus_rtu"})";
  EXPECT_EQ(device_to_json(d).dump(), expected);
}

}  // namespace
}  // namespace quillmor::discovery
