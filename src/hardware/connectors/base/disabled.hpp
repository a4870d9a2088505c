#pragma once

#include <string>

#include "hardware/connectors/base/connector.hpp"

namespace quillmor::hardware::connectors {

// Stands in for a transport the profile model knows but this build does not have.
class DisabledConnector final : public Connector {
 public:
  DisabledConnector(std::string name, ConnectorKind kind) : name_(std::move(name)), kind_(kind) {}

  ConnectorKind kind() const override { return kind_; }
  ConnectorInfo describe() const override;
  ConnectorResult<void> connect() override;
  void disconnect() override {}
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override { return std::nullopt; }

 private:
  std::string name_;
  ConnectorKind kind_;
};

}  // namespace quillmor::hardware::connectors
