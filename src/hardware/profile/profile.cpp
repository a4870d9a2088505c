#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// The member initialisers of the records hold the defaults; these functions name them.
HardwareProfile default_hardware_profile() { return HardwareProfile{}; }
SerialConfig default_serial_config() { return SerialConfig{}; }
ModbusConfig default_modbus_config() { return ModbusConfig{}; }
NetworkConfig default_network_config() { return NetworkConfig{}; }

}  // namespace quillmor::hardware
