/*
 * Turns the words of one register reply into a scaled number and judges whether it can stand as a
 * reading. ModbusConnector::read asks for the quantity given here, decodes the reply and then
 * tests the result; a register that fails either of the last two steps is left out of the batch
 * without ending the read. The quantity and the decoder's minimum word count must agree for each
 * type, or a full reply would decode to nothing.
 */
#include "hardware/connectors/modbus/modbus_decode.hpp"

#include <bit>
#include <cmath>

#include "hardware/parsers/temperature_range.hpp"

namespace quillmor::hardware {

std::uint8_t modbus_register_quantity(RegisterType type) {
  switch (type) {
    case RegisterType::int16:
    case RegisterType::uint16: return 1;
    default: return 2;
  }
}

std::optional<double> decode_modbus_register(const ModbusRegister& reg, ByteOrder byte_order, WordOrder word_order,
                                             std::span<const std::uint16_t> values) {
  // Does no bounds check: each case tests the size before calling it. With little_endian, 0x3412
  // becomes 0x1234.
  auto word = [&](std::size_t i) -> std::uint16_t {
    std::uint16_t v = values[i];
    if (byte_order == ByteOrder::little_endian) v = static_cast<std::uint16_t>((v << 8) | (v >> 8));
    return v;
  };
  double number = 0;
  switch (reg.reg_type) {
    case RegisterType::int16:
    case RegisterType::uint16: {
      if (values.empty()) return std::nullopt;
      std::uint16_t r0 = word(0);
      number = reg.reg_type == RegisterType::int16 ? static_cast<double>(static_cast<std::int16_t>(r0))
                                                   : static_cast<double>(r0);
      break;
    }
    case RegisterType::int32:
    case RegisterType::uint32:
    case RegisterType::float32: {
      if (values.size() < 2) return std::nullopt;
      std::uint32_t high = word_order == WordOrder::high_first ? word(0) : word(1);
      std::uint32_t low = word_order == WordOrder::high_first ? word(1) : word(0);
      // With high_first, the words 0x42C8 and 0x0000 give 0x42C80000, which is 100.0 as a float32.
      std::uint32_t bits = (high << 16) | low;
      if (reg.reg_type == RegisterType::int32) {
        number = static_cast<double>(static_cast<std::int32_t>(bits));
      } else if (reg.reg_type == RegisterType::uint32) {
        number = static_cast<double>(bits);
      } else {
        number = static_cast<double>(std::bit_cast<float>(bits));
      }
      break;
    }
  }
  // An int16 word 0xFF38 is -200, so a scale of 0.1 and an offset of 0 give -20. A float32 NaN
  // passes through here and is turned away by the plausibility test.
  return number * reg.scale + reg.offset;
}

bool modbus_reading_plausible(double value, bool temperature) {
  return temperature ? plausible_temperature(value) : std::isfinite(value);
}

}  // namespace quillmor::hardware
