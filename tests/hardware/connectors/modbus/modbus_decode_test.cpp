/*
 * Decodes raw 16-bit register words into scaled numbers and compares them with values worked out
 * by hand. A table runs each register type through byte and word orders, including lists too short
 * for the type, which must give nullopt. Further checks cover a tiny float, scale with offset, and
 * how many words each type takes.
 */
#include "hardware/connectors/modbus/modbus_decode.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmor::hardware {
namespace {

// The defaults leave the decoded number unchanged, so the table sees the effect of the orders
// alone.
ModbusRegister reg(RegisterType type, double scale = 1.0, double offset = 0.0) {
  ModbusRegister r;
  r.channel_id = "bt";
  r.reg_type = type;
  r.scale = scale;
  r.offset = offset;
  return r;
}

TEST(ModbusDecode, Table) {
  using B = ByteOrder;
  using W = WordOrder;
  struct Case {
    RegisterType type;
    B bytes;
    W words;
    std::vector<std::uint16_t> values;
    std::optional<double> expected;
  };
  // Byte order works inside a word, word order between words. 0x1234 with its bytes swapped is
  // 0x3412, or 13330; 0x43480000 is the single-precision form of 200.0; 0x0002, 0x0001 with the
  // low word first is 0x00010002, or 65538.
  const Case cases[] = {
      {RegisterType::uint16, B::big_endian, W::high_first, {0x1234}, 4660},
      {RegisterType::uint16, B::little_endian, W::high_first, {0x1234}, 13330},
      {RegisterType::int16, B::big_endian, W::high_first, {0xFFFF}, -1},
      {RegisterType::int16, B::big_endian, W::high_first, {}, std::nullopt},
      {RegisterType::float32, B::big_endian, W::high_first, {0x4348, 0x0000}, 200.0},
      {RegisterType::float32, B::big_endian, W::low_first, {0x0000, 0x4348}, 200.0},
      {RegisterType::float32, B::little_endian, W::high_first, {0x4843, 0x0000}, 200.0},
      {RegisterType::int32, B::big_endian, W::high_first, {0xFFFF, 0xFFFE}, -2},
      {RegisterType::uint32, B::big_endian, W::low_first, {0x0002, 0x0001}, 65538},
      {RegisterType::uint32, B::big_endian, W::high_first, {0x0001}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_modbus_register(reg(c.type), c.bytes, c.words, c.values), c.expected)
        << static_cast<int>(c.type) << " " << c.values.size();
  }
  // With low_first the pair 0x4348, 0x0000 puts 0x0000 high: a number close to zero.
  auto tiny = decode_modbus_register(reg(RegisterType::float32), B::big_endian, W::low_first,
                                     std::vector<std::uint16_t>{0x4348, 0x0000});
  ASSERT_TRUE(tiny);
  // 0x00004348 is a subnormal float of about 2.4e-41, so a decoder that flushed it to zero would
  // fail the next check.
  EXPECT_LT(std::abs(*tiny), 1e-30);
  EXPECT_NE(*tiny, 0.0);
}

TEST(ModbusDecode, ScaleAndOffsetAndQuantity) {
  // The scale comes before the offset: 2000 * 0.1 - 5 is 195, while the other order would give
  // 199.5.
  EXPECT_EQ(decode_modbus_register(reg(RegisterType::uint16, 0.1, -5.0), ByteOrder::big_endian, WordOrder::high_first,
                                   std::vector<std::uint16_t>{2000}),
            195.0);
  EXPECT_EQ(modbus_register_quantity(RegisterType::int16), 1);
  EXPECT_EQ(modbus_register_quantity(RegisterType::uint16), 1);
  EXPECT_EQ(modbus_register_quantity(RegisterType::int32), 2);
  EXPECT_EQ(modbus_register_quantity(RegisterType::uint32), 2);
  EXPECT_EQ(modbus_register_quantity(RegisterType::float32), 2);
}

}  // namespace
}  // namespace quillmor::hardware
