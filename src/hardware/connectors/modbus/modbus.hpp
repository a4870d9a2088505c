#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/connectors/net/net_socket.hpp"
#include "platform/serial/serial_port.hpp"

namespace quillmor::hardware::connectors {

// Reads the profile's register map from a Modbus unit, one request per register, over RS-485
// (RTU) or Ethernet (TCP; also PLC gateways).
class ModbusConnector final : public Connector {
 public:
  ModbusConnector(HardwareProfile profile, bool tcp);

  ConnectorKind kind() const override { return tcp_ ? ConnectorKind::modbus_tcp : ConnectorKind::modbus_rtu; }
  ConnectorInfo describe() const override;
  ConnectorResult<void> connect() override;
  void disconnect() override;
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override { return summary_; }

  // The link and the request/response exchange, also used by the register scan.
  ConnectorResult<void> open_link();
  // Quantity 1..255; function 3 for holding registers, 4 for input registers.
  ConnectorResult<std::vector<std::uint16_t>> transaction(RegisterSpace space, std::uint16_t address,
                                                          std::uint8_t quantity);

 private:
  ConnectorResult<std::vector<std::uint8_t>> exchange_rtu(const std::array<std::uint8_t, 5>& pdu);
  ConnectorResult<std::vector<std::uint8_t>> exchange_tcp(const std::array<std::uint8_t, 5>& pdu);
  std::chrono::milliseconds link_timeout() const;
  // The first channel with the register's id gives its role, as the session maps it.
  bool register_is_temperature(const ModbusRegister& reg) const;

  HardwareProfile profile_;
  bool tcp_;
  std::optional<Socket> socket_;
  std::optional<SerialPort> serial_;
  std::uint16_t transaction_id_ = 0;
  std::uint64_t sequence_ = 0;
  std::string summary_;
};

}  // namespace quillmor::hardware::connectors
