/*
 * Adapts the platform's serial-port listing to the port records that discovery works with. It
 * holds no state, so each list_ports call asks the system afresh.
 */
#include "discovery/system_enumerator.hpp"

#include "platform/serial/serial_port.hpp"

namespace quillmor::discovery {
namespace {

class SystemEnumerator : public SerialPortEnumerator {
 public:
  Result<std::vector<EnumeratedPort>> list_ports() override {
    auto listed = hardware::list_serial_ports();
    // Only the message text is carried over, and a failed listing returns no ports at all.
    if (!listed) return Error(listed.error().message);
    std::vector<EnumeratedPort> ports;
    ports.reserve(listed->size());
    for (auto& info : *listed) {
      EnumeratedPort port{info.path, std::nullopt};
      // Other port types keep an empty identity, which is how scan_usb_serial recognizes and skips
      // them.
      if (info.type == hardware::SerialPortType::usb) {
        port.usb = UsbIdentity{info.vid, info.pid, info.manufacturer, info.product, info.serial_number};
      }
      ports.push_back(std::move(port));
    }
    return ports;
  }
};

}  // namespace

std::shared_ptr<SerialPortEnumerator> make_system_enumerator() { return std::make_shared<SystemEnumerator>(); }

}  // namespace quillmor::discovery
