#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/connectors/net/net_socket.hpp"
#include "hardware/parsers/line_parser.hpp"

namespace quillmor::hardware::connectors {

// A device that sends one line per datagram to our UDP port.
class UdpConnector final : public Connector {
 public:
  static constexpr std::size_t kDatagramBuffer = 2048;
  // How many queued datagrams one read may take beyond its first.
  static constexpr std::size_t kMaxWaitingDatagrams = 1024;

  explicit UdpConnector(HardwareProfile profile);

  ConnectorKind kind() const override { return ConnectorKind::udp; }
  ConnectorInfo describe() const override;
  ConnectorResult<void> connect() override;
  void disconnect() override;
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override;

 private:
  // A device streams faster than the session reads: the datagrams already queued behind `first`
  // are taken too, and the newest one the parser reads (else the newest) is the one reported.
  std::string newest_waiting_datagram(std::string first, std::vector<char>& buffer);

  HardwareProfile profile_;
  std::unique_ptr<LineParser> parser_;
  std::optional<Socket> socket_;
  std::uint64_t sequence_ = 0;
  std::string last_raw_;
};

}  // namespace quillmor::hardware::connectors
