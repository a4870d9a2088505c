/*
 * Sorts a USB serial port into a known machine, a probable bridge chip or an unknown device by
 * looking its vendor and product ids up in two fixed tables. match_usb_fingerprint first copies
 * the port's identity into the record, then tries the machine table, then the chip table, and
 * returns at the first match. The accessors expose the same tables as read-only spans.
 */
#include "discovery/fingerprints.hpp"

#include <array>
#include <cstdio>

namespace quillmor::discovery {
namespace {

// Rows are tried in order and the first match wins. Only the two rows with a nonzero vendor id can
// match a USB port.
constexpr std::array<DeviceFingerprint, 8> kFingerprints = {{
    {"aillio_bullet_r1", "Aillio Bullet R1", "Aillio", "Bullet R1, Bullet R1 IBTS", "usb_hid", "", "", 0x0483, 0x5741, 0},
    {"aillio_bullet_r2", "Aillio Bullet R2", "Aillio", "Bullet R2", "usb_hid", "", "", 0x0483, 0xa27e, 0},
    {"loring_s15", "Loring S15 / S35", "Loring", "S7 Nighthawk, S15 Falcon, S35 Kestrel, S70 Peregrine", "modbus_tcp",
     "", "192.168.1.100", 0, 0, 502},
    {"giesen_w_series", "Giesen W-series", "Giesen", "W1A, W6A, W15A, W30A, W45A", "modbus_tcp", "", "", 0, 0, 502},
    {"probat_p_series", "Probat P-series", "Probat", "P05, P12, P25, P60", "modbus_tcp", "", "", 0, 0, 502},
    {"mill_city_mcr", "Mill City MCR (digital panel)", "Mill City", "MCR-3, MCR-6, MCR-15, MCR-30", "modbus_rtu", "", "",
     0, 0, 0},
    {"santoker_ble", "Santoker (BLE)", "Santoker", "R500, R1000, R3500", "ble", "Santoker_", "", 0, 0, 0},
    {"phidget_1048_thermocouple", "Phidget 1048 (4-channel K-type)", "Phidget", "1048", "phidget", "", "", 0, 0, 0},
}};

// The lookup in this table has no check for a zero vendor id, so each row needs real ids. A row of
// zeros would match a port whose identity is missing.
constexpr std::array<UsbSerialChip, 5> kChips = {{
    {0x10c4, 0xea60, "Silicon Labs CP210x"},
    {0x0403, 0x6001, "FTDI FT232"},
    {0x0403, 0x6015, "FTDI FT231"},
    {0x1a86, 0x7523, "WinChipHead CH340"},
    {0x067b, 0x2303, "Prolific PL2303"},
}};

// Four digits and the terminator fit in the buffer, since a 16-bit value never needs more. Leading
// zeros are kept: 0x403 gives "0403".
std::string hex4(std::uint16_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(value));
  return buf;
}

}  // namespace

// The spans point at constants with static storage, so they stay valid for the whole run.
std::span<const DeviceFingerprint> device_fingerprints() { return kFingerprints; }
std::span<const UsbSerialChip> usb_serial_chips() { return kChips; }

DiscoveredDevice match_usb_fingerprint(const EnumeratedPort& port) {
  // A port without an identity gets zero ids instead of failing here, and would end up named "USB
  // device 0000:0000".
  const UsbIdentity usb = port.usb.value_or(UsbIdentity{});
  DiscoveredDevice device;
  device.id = "usb-serial:" + port.path;
  device.channel = DeviceChannel::usb_serial;
  device.raw.serial_port = port.path;
  device.raw.usb_vid = usb.vid;
  device.raw.usb_pid = usb.pid;
  device.raw.usb_manufacturer = usb.manufacturer;
  device.raw.usb_product = usb.product;
  device.raw.usb_serial_number = usb.serial_number;

  // Machines come before chips because an exact machine match says more than the converter inside
  // it.
  for (const auto& row : kFingerprints) {
    // A machine without a USB identity carries vid 0 and must never match a port.
    if (row.usb_vid != 0 && row.usb_vid == usb.vid && row.usb_pid == usb.pid) {
      device.confidence = DiscoveryConfidence::known;
      device.fingerprint_id = std::string(row.id);
      device.display_name = std::string(row.display_name);
      device.suggested_protocol = std::string(row.transport);
      return device;
    }
  }
  for (const auto& chip : kChips) {
    if (chip.vid == usb.vid && chip.pid == usb.pid) {
      // A bridge chip shows only how the device is wired, so no fingerprint_id is set. An FT232
      // with product "Roaster" is shown as "FTDI FT232 — Roaster".
      device.confidence = DiscoveryConfidence::probable;
      device.display_name = std::string(chip.name);
      if (usb.product) device.display_name += " \u2014 " + *usb.product;
      device.suggested_protocol = "modbus_rtu";
      return device;
    }
  }
  // No protocol is suggested here. The name falls back from product to manufacturer to the ids.
  device.confidence = DiscoveryConfidence::unknown;
  if (usb.product) {
    device.display_name = *usb.product;
  } else if (usb.manufacturer) {
    device.display_name = *usb.manufacturer;
  } else {
    device.display_name = "USB device " + hex4(usb.vid) + ":" + hex4(usb.pid);
  }
  return device;
}

}  // namespace quillmor::discovery
