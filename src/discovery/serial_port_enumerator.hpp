#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/error.hpp"

namespace quillmor::discovery {

// The USB identity of a serial port; absent for built-in, Bluetooth and other ports.
struct UsbIdentity {
  std::uint16_t vid = 0;
  std::uint16_t pid = 0;
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
  std::optional<std::string> serial_number;
};

// One serial device as the system lists it.
struct EnumeratedPort {
  std::string path;
  std::optional<UsbIdentity> usb;
};

// Lists the computer's serial devices, in the system's order. Blocking: discovery calls it on the
// runtime's blocking pool. Tests hand in their own devices through this seam.
class SerialPortEnumerator {
 public:
  virtual ~SerialPortEnumerator() = default;
  virtual Result<std::vector<EnumeratedPort>> list_ports() = 0;
};

}  // namespace quillmor::discovery
