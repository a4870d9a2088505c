#pragma once

#include <memory>

#include "discovery/serial_port_enumerator.hpp"

namespace quillmor::discovery {

// The system's serial devices through the serial-port layer, with their USB identities.
std::shared_ptr<SerialPortEnumerator> make_system_enumerator();

}  // namespace quillmor::discovery
