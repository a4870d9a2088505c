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

// A unit shows an open probe or a value never set as a number no probe can read: -999, or the
// int16 extremes (3276.7 and -3276.8 at a scale of 0.1). A temperature outside what a roaster's
// probes can show, or a value that is no number at all, is no reading.
bool modbus_reading_plausible(double value, bool temperature);

}  // namespace quillmor::hardware
