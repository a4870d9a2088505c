#pragma once

#include <cstdint>

#include "hardware/connectors/base/connector.hpp"

namespace quillmor::hardware::connectors {

// A built-in roaster that roasts one batch after another: a preheated drum, the charge (bean
// temperature falling fast, then to a turning point and rising again), the drop (the probe falls
// back to the drum's heat) and the drum held at its preheat until the next charge; exhaust rising
// slowly, gas easing off and airflow opening up. Simulated time advances by one per read.
class SimulatedConnector final : public Connector {
 public:
  // When the simulated roaster charges its first batch, in simulated seconds after connecting: a
  // minute of preheat, the pre-roll a roast keeps before its charge.
  static constexpr double kChargeSeconds = 60.0;
  // How long a batch roasts, from its charge to its drop.
  static constexpr double kRoastSeconds = 690.0;
  // From a drop to the next charge: time to weigh the batch out and start the next one.
  static constexpr double kBetweenBatchesSeconds = 180.0;
  // From one charge to the next.
  static constexpr double kBatchSeconds = kRoastSeconds + kBetweenBatchesSeconds;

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
