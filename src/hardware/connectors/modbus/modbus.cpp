#include "hardware/connectors/modbus/modbus.hpp"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <thread>

#include "hardware/connectors/modbus/modbus_decode.hpp"
#include "hardware/connectors/modbus/modbus_frame.hpp"
#include "hardware/connectors/base/serial_errors.hpp"
#include "hardware/profile/profile_enums.hpp"

namespace quillmor::hardware::connectors {
namespace {

// RS-485 converters need a moment to turn the line around before the reply starts.
constexpr std::chrono::milliseconds kRtuTurnaround{20};
constexpr std::size_t kRtuBuffer = 256;
// How much one reply may take in before it is given up as noise: a few of the longest frames.
constexpr std::size_t kRtuMaxReceived = 4 * kRtuBuffer;

void discard_waiting_input(int fd) {
  ::tcflush(fd, TCIFLUSH);
  // A converter may still hold bytes the line buffer did not have yet: those go too, within a bound
  // so that a line that never stops talking cannot hold the read.
  char chunk[kRtuBuffer];
  for (std::size_t dropped = 0; dropped < 64 * kRtuBuffer;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) return;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return;
    dropped += static_cast<std::size_t>(n);
  }
}

ConnectorError socket_error(std::string_view context, int result) {
  if (result < 0) return connector_error_from_io(context, IoCategory::unexpected_eof);
  return connector_error_from_io(context, result);
}

}  // namespace

ModbusConnector::ModbusConnector(HardwareProfile profile, bool tcp) : profile_(std::move(profile)), tcp_(tcp) {}

std::chrono::milliseconds ModbusConnector::link_timeout() const {
  return std::chrono::milliseconds(std::max<std::uint64_t>(profile_.timeout_ms, 200));
}

bool ModbusConnector::register_is_temperature(const ModbusRegister& reg) const {
  for (const auto& channel : profile_.channels) {
    if (channel.channel_id == reg.channel_id) return channel.metric && is_temperature_metric(*channel.metric);
  }
  return false;
}

ConnectorInfo ModbusConnector::describe() const {
  ConnectorInfo info;
  for (const auto& reg : profile_.modbus.registers) info.channels.push_back(reg.channel_id);
  info.transport = tcp_ ? "modbus_tcp" : "modbus_rtu";
  info.uses_serial_port = !tcp_;
  info.supports_registers = true;
  return info;
}

ConnectorResult<void> ModbusConnector::connect() {
  if (profile_.modbus.registers.empty()) {
    return ConnectorError{ConnectorErrorKind::config, "MODBUS register map is empty"};
  }
  return open_link();
}

void ModbusConnector::disconnect() {
  socket_.reset();
  serial_.reset();
}

ConnectorResult<void> ModbusConnector::open_link() {
  const auto timeout = link_timeout();
  if (tcp_) {
    const std::string where = profile_.modbus.tcp_host + ":" + std::to_string(profile_.modbus.tcp_port);
    auto address = parse_socket_address(where);
    if (!address) return ConnectorError{ConnectorErrorKind::config, "bad host " + where};
    Socket socket;
    if (int err = connect_with_timeout(*address, timeout, socket); err != 0) {
      return connector_error_from_io(where, err);
    }
    set_receive_timeout(socket.fd(), timeout);
    set_send_timeout(socket.fd(), timeout);
    serial_.reset();
    socket_ = std::move(socket);
    return {};
  }

  SerialPortSettings settings;
  settings.path = profile_.serial.port;
  settings.baud_rate = profile_.serial.baud_rate;
  settings.timeout = timeout;
  settings.exclusive = true;
  auto port = open_serial_port(settings);
  if (!port) return ConnectorError{ConnectorErrorKind::busy_port, profile_.serial.port + ": " + port.error().message};
  socket_.reset();
  serial_ = std::move(*port);
  return {};
}

ConnectorResult<std::vector<std::uint16_t>> ModbusConnector::transaction(RegisterSpace space, std::uint16_t address,
                                                                         std::uint8_t quantity) {
  if (!socket_ && !serial_) return ConnectorError{ConnectorErrorKind::disconnected, "modbus link down"};
  const std::uint8_t function = space == RegisterSpace::holding ? kModbusReadHolding : kModbusReadInput;
  const auto pdu = modbus_read_pdu(function, address, quantity);
  auto reply = tcp_ ? exchange_tcp(pdu) : exchange_rtu(pdu);
  if (!reply) return reply.error();
  auto parsed = modbus_parse_response(function, *reply);
  if (parsed.fault) return ConnectorError{ConnectorErrorKind::modbus_protocol, *parsed.fault};
  return std::move(parsed.registers);
}

ConnectorResult<std::vector<std::uint8_t>> ModbusConnector::exchange_rtu(const std::array<std::uint8_t, 5>& pdu) {
  if (!serial_) return ConnectorError{ConnectorErrorKind::disconnected, "modbus link down"};
  SerialPort& port = *serial_;
  // Whatever reached us while no reply was due (noise on the line, the rest of a spoiled frame) is
  // dropped, so that only what follows the request is read as its reply.
  discard_waiting_input(port.native_handle());
  const auto frame = modbus_rtu_frame(profile_.modbus.slave_id, pdu);
  if (auto written = port.write_all(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
      !written) {
    return serial_io_error("modbus rtu write", written.error());
  }
  (void)port.flush();
  std::this_thread::sleep_for(kRtuTurnaround);

  // At 9600 baud a reply takes longer than the turnaround, and noise may come before it: read on
  // until the reply frame (the unit's address, the function asked for, a length that fits and a
  // CRC that holds) stands in what was received, or the link time-out has passed.
  const auto timeout = port.timeout();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::uint8_t> received;
  char chunk[kRtuBuffer];
  while (received.size() < kRtuMaxReceived) {
    if (auto found = find_modbus_rtu_reply(received, profile_.modbus.slave_id, pdu[0])) {
      return std::vector<std::uint8_t>(received.begin() + static_cast<std::ptrdiff_t>(found->begin + 1),
                                       received.begin() + static_cast<std::ptrdiff_t>(found->begin + found->length - 2));
    }
    if (!received.empty()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      port.set_timeout(left);
    }
    auto n = port.read(std::span<char>(chunk, sizeof chunk));
    port.set_timeout(timeout);
    if (!n) {
      const auto& error = n.error();
      if (error.kind == SerialErrorKind::os && error.errnum == EINTR) continue;
      if (!received.empty() && serial_error_category(error) == IoCategory::timed_out) break;
      return serial_io_error("modbus rtu read", error);
    }
    if (*n == 0) break;
    received.insert(received.end(), chunk, chunk + *n);
  }

  if (received.size() < 5) return ConnectorError{ConnectorErrorKind::modbus_timeout, "short / no RTU response"};
  // A frame spoiled on the line, not an answer the device meant: the link may be out of step, so
  // the session reconnects as after any I/O failure rather than ending.
  return ConnectorError{ConnectorErrorKind::io, "RTU CRC mismatch"};
}

ConnectorResult<std::vector<std::uint8_t>> ModbusConnector::exchange_tcp(const std::array<std::uint8_t, 5>& pdu) {
  if (!socket_) return ConnectorError{ConnectorErrorKind::disconnected, "modbus link down"};
  const int fd = socket_->fd();
  transaction_id_ = static_cast<std::uint16_t>(transaction_id_ + 1);
  const auto request = modbus_tcp_frame(transaction_id_, profile_.modbus.slave_id, pdu);
  set_receive_timeout(fd, link_timeout());
  if (int err = send_all(fd, request); err != 0) return connector_error_from_io("modbus tcp write", err);

  std::array<std::uint8_t, 7> header{};
  if (int result = receive_exact(fd, header); result != 0) return socket_error("modbus tcp hdr", result);
  const std::size_t length = static_cast<std::size_t>((header[4] << 8) | header[5]);
  // No reply has a header like this: what follows cannot be told apart from the next reply, so the
  // link is out of step and the session connects again.
  if (length < 2) return ConnectorError{ConnectorErrorKind::io, "short MBAP length"};
  std::vector<std::uint8_t> body(length - 1);
  if (int result = receive_exact(fd, body); result != 0) return socket_error("modbus tcp body", result);
  return body;
}

ConnectorResult<SampleBatch> ModbusConnector::read(SteadyInstant) {
  const std::uint64_t n = sequence_++;
  const auto& modbus = profile_.modbus;
  const std::string device_id = modbus.tcp_host + ":" + std::to_string(modbus.slave_id);
  const char* connector_type = tcp_ ? "modbus_tcp" : "modbus_rtu";
  SampleBatch batch;
  batch.reserve(modbus.registers.size());
  for (const auto& reg : modbus.registers) {
    auto values = transaction(reg.space, reg.address, modbus_register_quantity(reg.reg_type));
    if (!values) return values.error();
    auto value = decode_modbus_register(reg, modbus.byte_order, modbus.word_order, *values);
    if (!value || !modbus_reading_plausible(*value, register_is_temperature(reg))) continue;
    batch.push_back(new_hardware_sample(device_id, connector_type, profile_.id, reg.channel_id, reg.channel_name,
                                        *value, SampleQuality::ok, n));
  }
  summary_ = std::to_string(batch.size()) + " registers read";
  return batch;
}

}  // namespace quillmor::hardware::connectors
