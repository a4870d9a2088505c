#pragma once

#include <cstdint>
#include <string>

#include "hardware/connectors/base/connector.hpp"

namespace quillmor::hardware::connectors {

// Polls a device or gateway that offers its current values as a JSON document over HTTP: every
// read is one request on a fresh client, mapped through the profile's JSON field map.
class HttpPollingConnector final : public Connector {
 public:
  explicit HttpPollingConnector(HardwareProfile profile);

  ConnectorKind kind() const override { return ConnectorKind::http_polling; }
  ConnectorInfo describe() const override;
  ConnectorResult<void> connect() override;
  void disconnect() override {}
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override;

 private:
  HardwareProfile profile_;
  std::uint64_t sequence_ = 0;
  std::string last_raw_;
};

}  // namespace quillmor::hardware::connectors
