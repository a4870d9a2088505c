/*
 * Builds the JSON form of a discovered device. device_to_json fills the outer object, takes the
 * channel and confidence strings from the two name functions, and nests the object that
 * device_raw_to_json makes of the scanner's identifiers. Optional fields in both objects go
 * through optional_json, so the set of keys is the same for every device.
 */
#include "discovery/discovered_device.hpp"

namespace quillmor::discovery {
namespace {

template <class T>
Value optional_json(const std::optional<T>& value) {
  // Only absence gives null: a present 0 or empty string is passed on as it is.
  return value ? Value(*value) : Value(nullptr);
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run.
std::string_view device_channel_name(DeviceChannel channel) {
  switch (channel) {
    case DeviceChannel::usb_serial: return "usb_serial";
    case DeviceChannel::usb_hid: return "usb_hid";
    case DeviceChannel::ble: return "ble";
    case DeviceChannel::modbus_tcp: return "modbus_tcp";
    case DeviceChannel::phidget: return "phidget";
  }
  // Reached only by a value outside the enumerators, such as one from a cast. The switch has no
  // default, which lets compilers warn when a new channel lacks its case.
  return "usb_serial";
}

std::string_view discovery_confidence_name(DiscoveryConfidence confidence) {
  switch (confidence) {
    case DiscoveryConfidence::known: return "known";
    case DiscoveryConfidence::probable: return "probable";
    case DiscoveryConfidence::unknown: return "unknown";
  }
  return "unknown";
}

Value device_raw_to_json(const DiscoveredDeviceRaw& raw) {
  Value out = Value::object();
  out["serialPort"] = optional_json(raw.serial_port);
  out["usbVid"] = optional_json(raw.usb_vid);
  out["usbPid"] = optional_json(raw.usb_pid);
  out["usbManufacturer"] = optional_json(raw.usb_manufacturer);
  out["usbProduct"] = optional_json(raw.usb_product);
  out["usbSerialNumber"] = optional_json(raw.usb_serial_number);
  out["bleName"] = optional_json(raw.ble_name);
  out["bleAddress"] = optional_json(raw.ble_address);
  out["tcpHost"] = optional_json(raw.tcp_host);
  out["tcpPort"] = optional_json(raw.tcp_port);
  out["phidgetDeviceId"] = optional_json(raw.phidget_device_id);
  out["phidgetSerial"] = optional_json(raw.phidget_serial);
  return out;
}

Value device_to_json(const DiscoveredDevice& device) {
  Value out = Value::object();
  out["id"] = device.id;
  out["channel"] = std::string(device_channel_name(device.channel));
  out["confidence"] = std::string(discovery_confidence_name(device.confidence));
  out["displayName"] = device.display_name;
  out["fingerprintId"] = optional_json(device.fingerprint_id);
  out["raw"] = device_raw_to_json(device.raw);
  out["suggestedProtocol"] = optional_json(device.suggested_protocol);
  return out;
}

}  // namespace quillmor::discovery
