#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "hardware/profile/profile.hpp"

namespace quillmor::hardware {

// Registers one value of this type takes: 1 for 16-bit types, 2 for 32-bit ones.
std::uint8_t modbus_register_quantity(RegisterType type);

// The register's number from the values read, scaled and offset; absent when too few came back.
std::optional<double> decode_modbus_register(const ModbusRegister& reg, ByteOrder byte_order, WordOrder word_order,
                                             std::span<const std::uint16_t> values);

}  // namespace quillmor::hardware
