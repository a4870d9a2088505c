#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hardware/connectors/base/connector.hpp"
#include "hardware/connectors/base/line_buffer.hpp"
#include "hardware/connectors/net/net_socket.hpp"
#include "hardware/parsers/line_parser.hpp"

namespace quillmor::hardware::connectors {

// Longest line a TCP device may send; a longer one is skipped with a warning, so that a peer
// cannot make us hold an endless line.
inline constexpr std::size_t kMaxTcpLine = kMaxDeviceLine;

// A networked controller that streams text lines over one TCP connection, optionally polled.
class TcpSocketConnector final : public Connector {
 public:
  explicit TcpSocketConnector(HardwareProfile profile);

  ConnectorKind kind() const override { return ConnectorKind::tcp_socket; }
  ConnectorInfo describe() const override;
  ConnectorResult<void> connect() override;
  void disconnect() override;
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override;

 private:
  HardwareProfile profile_;
  std::unique_ptr<LineParser> parser_;
  std::optional<Socket> reader_;
  std::optional<Socket> writer_;
  LineBuffer received_{kMaxTcpLine};
  std::uint64_t sequence_ = 0;
  std::string last_raw_;
};

}  // namespace quillmor::hardware::connectors
