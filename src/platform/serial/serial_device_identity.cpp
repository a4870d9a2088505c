#include "platform/serial/serial_device_identity.hpp"

#include <charconv>

namespace quillmor::platform {
namespace {

std::optional<std::string> attribute(const DeviceNode& node, const std::string& name) {
  auto it = node.attributes.find(name);
  if (it == node.attributes.end()) return std::nullopt;
  return it->second;
}

// USB ids are four hexadecimal digits in the registry; anything unreadable counts as missing.
std::uint16_t usb_id(const DeviceNode& node, const std::string& name) {
  auto text = attribute(node, name);
  if (!text) return 0;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value, 16);
  if (ec != std::errc{} || end != text->data() + text->size()) return 0;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<hardware::SerialPortInfo> serial_port_from_chain(const std::string& path,
                                                               const std::vector<DeviceNode>& chain) {
  if (chain.empty()) return std::nullopt;
  const DeviceNode& tty = chain.front();
  hardware::SerialPortInfo info;
  info.path = path;

  // Bluetooth serial links (rfcomm) are virtual devices without a parent.
  if (tty.sysname.rfind("rfcomm", 0) == 0) {
    info.type = hardware::SerialPortType::bluetooth;
    return info;
  }
  // Consoles, pseudo-terminals and other virtual ttys have no device behind them.
  if (chain.size() < 2) return std::nullopt;
  // The legacy UART driver registers every slot it knows of; only those with a chip report a type.
  if (chain[1].driver == "serial8250" || chain[1].sysname.rfind("serial8250", 0) == 0) {
    auto type = attribute(tty, "type");
    if (!type || *type == "0") return std::nullopt;
  }

  for (const auto& node : chain) {
    if (node.subsystem == "usb" && node.devtype == "usb_device") {
      info.type = hardware::SerialPortType::usb;
      info.vid = usb_id(node, "idVendor");
      info.pid = usb_id(node, "idProduct");
      info.serial_number = attribute(node, "serial");
      info.manufacturer = attribute(node, "manufacturer");
      info.product = attribute(node, "product");
      return info;
    }
    if (node.subsystem == "bluetooth") {
      info.type = hardware::SerialPortType::bluetooth;
      return info;
    }
  }
  info.type = hardware::SerialPortType::pci;
  return info;
}

}  // namespace quillmor::platform
