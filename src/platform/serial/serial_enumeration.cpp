// The serial-port listing on Linux: the device registry (udev) stands in for the macOS I/O registry.
#include <libudev.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/serial/serial_port.hpp"
#include "platform/serial/serial_device_identity.hpp"

namespace quillmor::hardware {
namespace {

struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

std::string text_or_empty(const char* text) { return text ? text : ""; }

platform::DeviceNode node_of(udev_device* device) {
  platform::DeviceNode node;
  node.sysname = text_or_empty(udev_device_get_sysname(device));
  node.subsystem = text_or_empty(udev_device_get_subsystem(device));
  node.devtype = text_or_empty(udev_device_get_devtype(device));
  node.driver = text_or_empty(udev_device_get_driver(device));
  for (const char* name : platform::kSerialAttributes) {
    if (const char* value = udev_device_get_sysattr_value(device, name)) node.attributes.emplace(name, value);
  }
  return node;
}

SerialError udev_failure(const char* what, int err) {
  return SerialError{SerialErrorKind::unknown, std::string(what) + ": " + std::strerror(err), err};
}

}  // namespace

SerialResult<std::vector<SerialPortInfo>> list_serial_ports() {
  UdevPtr<udev> context(udev_new());
  if (!context) return udev_failure("udev_new", errno ? errno : ENOMEM);
  UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
  if (!enumeration) return udev_failure("udev_enumerate_new", errno ? errno : ENOMEM);
  if (int rc = udev_enumerate_add_match_subsystem(enumeration.get(), "tty"); rc < 0) {
    return udev_failure("udev_enumerate_add_match_subsystem", -rc);
  }
  if (int rc = udev_enumerate_scan_devices(enumeration.get()); rc < 0) {
    return udev_failure("udev_enumerate_scan_devices", -rc);
  }

  std::vector<SerialPortInfo> ports;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
    UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    if (!device) continue;  // gone between the scan and now
    const char* devnode = udev_device_get_devnode(device.get());
    if (!devnode) continue;
    std::vector<platform::DeviceNode> chain;
    // Parents belong to their child: walking them takes no references.
    for (udev_device* node = device.get(); node; node = udev_device_get_parent(node)) {
      chain.push_back(node_of(node));
    }
    if (auto info = platform::serial_port_from_chain(devnode, chain)) ports.push_back(std::move(*info));
  }
  return ports;
}

}  // namespace quillmor::hardware
