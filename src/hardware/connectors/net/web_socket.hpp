#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "hardware/connectors/base/connector.hpp"

namespace quillmor::hardware::connectors {

// Keeps a WebSocket to a device or gateway that pushes JSON messages; each read takes every
// message already received and reports the newest through the profile's JSON field map. Connecting and each wait for a message are
// bounded by the profile's time-out (at least 200 ms): a silent server gives empty batches, so
// the session thread can still see its stop request.
class WebSocketConnector final : public Connector {
 public:
  explicit WebSocketConnector(HardwareProfile profile);
  ~WebSocketConnector() override;

  ConnectorKind kind() const override { return ConnectorKind::web_socket; }
  ConnectorInfo describe() const override;
  ConnectorResult<void> connect() override;
  void disconnect() override;
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override;

 private:
  struct Link;
  std::chrono::milliseconds wait_limit() const;

  HardwareProfile profile_;
  std::unique_ptr<Link> link_;
  std::uint64_t sequence_ = 0;
  std::string last_raw_;
};

}  // namespace quillmor::hardware::connectors
