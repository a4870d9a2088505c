#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillmor::hardware {

inline constexpr std::uint8_t kModbusReadHolding = 3;
inline constexpr std::uint8_t kModbusReadInput = 4;

// CRC-16/MODBUS: initial value 0xFFFF, reflected polynomial 0xA001.
std::uint16_t modbus_crc16(std::span<const std::uint8_t> bytes);

// The request PDU of a register read: function, address (big-endian), quantity (a zero byte, then
// the quantity).
std::array<std::uint8_t, 5> modbus_read_pdu(std::uint8_t function, std::uint16_t address, std::uint8_t quantity);

// Unit id, PDU and CRC (low byte first): 8 bytes.
std::array<std::uint8_t, 8> modbus_rtu_frame(std::uint8_t unit, const std::array<std::uint8_t, 5>& pdu);

// MBAP header (transaction id, protocol 0, length 6, unit id) and the PDU: 12 bytes.
std::array<std::uint8_t, 12> modbus_tcp_frame(std::uint16_t transaction, std::uint8_t unit,
                                              const std::array<std::uint8_t, 5>& pdu);

// The length of a whole RTU reply once enough of it is known: 5 bytes for an exception, else
// unit, function, byte count, the data and the CRC. Absent while the bytes so far cannot tell.
std::optional<std::size_t> modbus_rtu_reply_length(std::span<const std::uint8_t> received);

// Where a whole RTU reply stands in bytes received after a request: the first place that holds the
// unit's address, the function asked for (or its exception), a length that fits and a CRC that
// holds. Noise before the reply is passed over. Absent while there is none yet.
struct RtuFrameSpan {
  std::size_t begin = 0;
  std::size_t length = 0;  // address, PDU and CRC
};
std::optional<RtuFrameSpan> find_modbus_rtu_reply(std::span<const std::uint8_t> received, std::uint8_t unit,
                                                  std::uint8_t function);

// Register values from a reply PDU, or the protocol fault in the system's words.
struct ModbusReply {
  std::vector<std::uint16_t> registers;
  std::optional<std::string> fault;
};
ModbusReply modbus_parse_response(std::uint8_t function, std::span<const std::uint8_t> pdu);

}  // namespace quillmor::hardware
