#pragma once

#include <cstdint>

#include "hardware/connectors/base/connector.hpp"

namespace quillmor::hardware::connectors {

// A built-in roaster: a preheated drum, the charge (bean temperature falling fast, then to a
// turning point and rising again), exhaust rising slowly, gas easing off and airflow opening up.
// Simulated time advances by one per read.
class SimulatedConnector final : public Connector {
 public:
  // When the simulated roaster charges, in simulated seconds after connecting: a minute of
  // preheat, the pre-roll a roast keeps before its charge.
  static constexpr double kChargeSeconds = 60.0;

  ConnectorKind kind() const override { return ConnectorKind::simulated; }
  ConnectorInfo describe() const override;
  ConnectorResult<DeviceList> discover() override;
  ConnectorResult<void> connect() override;
  void disconnect() override { connected_ = false; }
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override;

  static double bean_curve(double t);
  static double exhaust_curve(double t);
  static double gas_curve(double t);
  static double airflow_curve(double t);

 private:
  std::uint64_t sequence_ = 0;
  double t_ = 0.0;
  bool connected_ = false;
};

}  // namespace quillmor::hardware::connectors
