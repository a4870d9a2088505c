#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/serial_port.hpp"

namespace quillmor::platform {

// What the device registry tells about one device: the tty itself first, then each parent.
struct DeviceNode {
  std::string sysname;
  std::string subsystem;
  std::string devtype;
  std::string driver;
  std::map<std::string, std::string> attributes;
};

// The listing entry for a tty device node, or nothing when the node is no usable serial port
// (a virtual console or pseudo-terminal, or a legacy UART slot with no chip behind it).
std::optional<hardware::SerialPortInfo> serial_port_from_chain(const std::string& path,
                                                               const std::vector<DeviceNode>& chain);

// Attribute names read from each node.
inline constexpr const char* kSerialAttributes[] = {"idVendor", "idProduct", "serial", "manufacturer", "product",
                                                    "type"};

}  // namespace quillmor::platform
