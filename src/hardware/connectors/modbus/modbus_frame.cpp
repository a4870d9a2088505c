/*
 * Builds Modbus read requests for serial and TCP links and takes their replies apart. One
 * five-byte PDU serves both links, and only the framing around it differs. On the serial side the
 * reply is searched for in everything received so far, and the bytes between its unit address and
 * CRC go to the parser; the TCP side hands over the same PDU without its header. The functions
 * keep no state, so the serial search can be repeated on a growing buffer.
 */
#include "hardware/connectors/modbus/modbus_frame.hpp"

#include <cstdio>

namespace quillmor::hardware {

std::uint16_t modbus_crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

std::array<std::uint8_t, 5> modbus_read_pdu(std::uint8_t function, std::uint16_t address, std::uint8_t quantity) {
  return {function, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF), 0, quantity};
}

// The CRC covers the first six bytes only. Unit 1 reading 10 holding registers from address 0
// gives 01 03 00 00 00 0A, then C5 CD.
std::array<std::uint8_t, 8> modbus_rtu_frame(std::uint8_t unit, const std::array<std::uint8_t, 5>& pdu) {
  std::array<std::uint8_t, 8> frame{unit, pdu[0], pdu[1], pdu[2], pdu[3], pdu[4], 0, 0};
  std::uint16_t crc = modbus_crc16(std::span<const std::uint8_t>(frame.data(), 6));
  frame[6] = static_cast<std::uint8_t>(crc & 0xFF);
  frame[7] = static_cast<std::uint8_t>(crc >> 8);
  return frame;
}

std::array<std::uint8_t, 12> modbus_tcp_frame(std::uint16_t transaction, std::uint8_t unit,
                                              const std::array<std::uint8_t, 5>& pdu) {
  // The 6 counts what follows the length field: the unit id and the five PDU bytes.
  return {static_cast<std::uint8_t>(transaction >> 8), static_cast<std::uint8_t>(transaction & 0xFF), 0, 0, 0, 6,
          unit, pdu[0], pdu[1], pdu[2], pdu[3], pdu[4]};
}

std::optional<std::size_t> modbus_rtu_reply_length(std::span<const std::uint8_t> received) {
  if (received.size() < 2) return std::nullopt;
  if (received[1] & 0x80) return 5;
  if (received.size() < 3) return std::nullopt;
  // Two registers carry 4 data bytes, so the whole frame is 3 + 4 + 2 = 9 bytes.
  return 3 + static_cast<std::size_t>(received[2]) + 2;
}

std::optional<RtuFrameSpan> find_modbus_rtu_reply(std::span<const std::uint8_t> received, std::uint8_t unit,
                                                  std::uint8_t function) {
  // Five bytes is the shortest frame, an exception, so a later start could not hold one.
  for (std::size_t begin = 0; begin + 5 <= received.size(); ++begin) {
    const auto rest = received.subspan(begin);
    if (rest[0] != unit) continue;
    if (rest[1] != function && rest[1] != static_cast<std::uint8_t>(function | 0x80)) continue;
    const auto length = modbus_rtu_reply_length(rest);
    // A length that overshoots may come from noise that looks like a header, so the search moves
    // on; a true frame still arriving is found when the caller searches again with more bytes.
    if (!length || *length > rest.size()) continue;
    const std::size_t body = *length - 2;
    const std::uint16_t crc = modbus_crc16(rest.first(body));
    if (crc == static_cast<std::uint16_t>(rest[body] | (rest[body + 1] << 8))) return RtuFrameSpan{begin, *length};
  }
  return std::nullopt;
}

ModbusReply modbus_parse_response(std::uint8_t function, std::span<const std::uint8_t> pdu) {
  if (pdu.empty()) return {{}, "empty PDU"};
  // An exception echoes the function with its top bit set: 3 comes back as 0x83, followed by the
  // code.
  if (pdu[0] == static_cast<std::uint8_t>(function + 0x80)) {
    unsigned code = pdu.size() > 1 ? pdu[1] : 0;
    return {{}, "exception code " + std::to_string(code)};
  }
  if (pdu[0] != function) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(pdu[0]));
    return {{}, std::string("unexpected function ") + hex};
  }
  if (pdu.size() < 2) return {{}, "missing byte count"};
  std::size_t byte_count = pdu[1];
  if (byte_count + 2 > pdu.size()) return {{}, "truncated register data"};
  ModbusReply reply;
  reply.registers.reserve(byte_count / 2);
  // The byte count, not the quantity asked for, decides how many registers come out, so callers
  // must check the size. Bytes 03 02 00 FA give one register, 250.
  for (std::size_t i = 0; i + 1 < byte_count; i += 2) {
    reply.registers.push_back(static_cast<std::uint16_t>((pdu[2 + i] << 8) | pdu[3 + i]));
  }
  return reply;
}

}  // namespace quillmor::hardware
