/*
 * Pins the bytes of Modbus requests and the reading of replies. A request is built as a PDU first
 * and then wrapped in a TCP or RTU frame. For replies, the checks cover the CRC, the length
 * predicted from the first bytes, and the parse into either registers or a fault text.
 */
#include "hardware/connectors/modbus/modbus_frame.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmor::hardware {
namespace {

using Bytes = std::vector<std::uint8_t>;

// TCP and RTU frames are arrays of different sizes; copying them to a vector lets both be compared
// with the same type.
template <std::size_t N>
Bytes bytes(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

TEST(ModbusFrame, RequestBytes) {
  // The length field is 6: the unit id plus five PDU bytes. Address and quantity follow with the
  // high byte first.
  EXPECT_EQ(bytes(modbus_tcp_frame(1, 1, modbus_read_pdu(kModbusReadHolding, 0, 1))),
            (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(bytes(modbus_tcp_frame(0x1234, 7, modbus_read_pdu(kModbusReadInput, 0xABCD, 2))),
            (Bytes{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x07, 0x04, 0xAB, 0xCD, 0x00, 0x02}));
  // The CRC, 0x0BC4, goes out low byte first, unlike the other fields.
  EXPECT_EQ(bytes(modbus_rtu_frame(1, modbus_read_pdu(kModbusReadHolding, 0, 2))),
            (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B}));
}

TEST(ModbusFrame, CrcOfAWholeFrameChecksOut) {
  Bytes reply{0x01, 0x03, 0x02, 0x00, 0xC8};
  std::uint16_t crc = modbus_crc16(reply);
  reply.push_back(crc & 0xFF);
  reply.push_back(crc >> 8);
  // A frame followed by its own CRC (low byte first) has a CRC of zero.
  EXPECT_EQ(modbus_crc16(reply), 0);
  // No input leaves the CRC at its starting value.
  EXPECT_EQ(modbus_crc16(Bytes{}), 0xFFFF);
}

TEST(ModbusFrame, ReplyLengthIsKnownFromTheFirstBytes) {
  EXPECT_EQ(modbus_rtu_reply_length(Bytes{0x01}), std::nullopt);
  // Bit 0x80 marks an exception, which has a fixed length: unit, function, code and two CRC bytes.
  // A normal reply also needs its byte count: 3 + 4 + 2 is 9.
  EXPECT_EQ(modbus_rtu_reply_length(Bytes{0x01, 0x83}), 5u);
  EXPECT_EQ(modbus_rtu_reply_length(Bytes{0x01, 0x03}), std::nullopt);
  EXPECT_EQ(modbus_rtu_reply_length(Bytes{0x01, 0x03, 0x04}), 9u);
}

TEST(ModbusFrame, ParsesReplies) {
  struct Case {
    std::uint8_t function;
    Bytes pdu;
    std::vector<std::uint16_t> registers;
    const char* fault;
  };
  // The byte count decides how much data is read. Function 0x90 has the exception bit but answers
  // another function than 3, so it is unexpected rather than an exception.
  const Case cases[] = {
      {3, {0x03, 0x04, 0x43, 0x48, 0x00, 0x00}, {0x4348, 0x0000}, nullptr},
      {3, {0x03, 0x03, 0x12, 0x34, 0x56}, {0x1234}, nullptr},          // the odd byte is ignored
      {3, {0x03, 0x02, 0x00, 0x01, 0xFF}, {0x0001}, nullptr},          // extra bytes are ignored
      {4, {0x04, 0x00}, {}, nullptr},
      {3, {}, {}, "empty PDU"},
      {3, {0x83, 0x02}, {}, "exception code 2"},
      {3, {0x83}, {}, "exception code 0"},
      {4, {0x84, 0x0B}, {}, "exception code 11"},
      {3, {0x90, 0x01}, {}, "unexpected function 0x90"},
      {3, {0x06, 0x01}, {}, "unexpected function 0x6"},
      {3, {0x03}, {}, "missing byte count"},
      {3, {0x03, 0x04, 0x00, 0x01}, {}, "truncated register data"},
  };
  for (const auto& c : cases) {
    auto reply = modbus_parse_response(c.function, c.pdu);
    if (c.fault) {
      ASSERT_TRUE(reply.fault) << c.fault;
      EXPECT_EQ(*reply.fault, c.fault);
    } else {
      // The streamed text is evaluated only if the check fails, so an empty fault is not
      // dereferenced.
      EXPECT_FALSE(reply.fault) << *reply.fault;
      EXPECT_EQ(reply.registers, c.registers);
    }
  }
}

}  // namespace
}  // namespace quillmor::hardware
