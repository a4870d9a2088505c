#include "hardware/connectors/simulator/simulated.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillmor::hardware::connectors {

namespace {

// The drum held at its preheat temperature until the charge, as a roaster waits before dropping
// the green coffee: the steady readings are what the page tells the charge from.
constexpr double kPreheatC = 200.0;
// The turning point, this long after the charge.
constexpr double kTurnAfterChargeSeconds = 90.0;

// How fast the probe falls back to the drum's heat once the beans are dropped, as a time constant:
// a few seconds, as the roast view's drop detection expects of a drop.
constexpr double kDropFallSeconds = 4.0;

// The bean probe after the charge: a fast fall as the cold beans bury it, then a slow approach to
// the turning point.
double charge_curve(double s) { return 85.0 + 60.0 * std::exp(-s / 6.0) + 55.0 * std::exp(-s / 35.0); }

// The bean probe s seconds after a charge, while the beans are in the drum.
double roast_curve(double s) {
  double bt;
  if (s < kTurnAfterChargeSeconds) {
    bt = charge_curve(s);
  } else {
    // The rise starts where the fall got to, so the curve has no step at the turn.
    const double b = s - kTurnAfterChargeSeconds;
    bt = charge_curve(kTurnAfterChargeSeconds) + 0.18 * b + 0.00018 * b * b;
  }
  return std::min(bt, 245.0);
}

}  // namespace

// Each batch follows the same curve, so a roast started on any of them is charged as the first.
double SimulatedConnector::bean_curve(double t) {
  const double since_first_charge = t - kChargeSeconds;
  if (since_first_charge < 0) return kPreheatC;
  const double s = std::fmod(since_first_charge, kBatchSeconds);
  if (s < kRoastSeconds) return roast_curve(s);
  // Dropped: the probe in the empty drum falls back to the preheat and holds it until the next charge.
  return kPreheatC + (roast_curve(kRoastSeconds) - kPreheatC) * std::exp(-(s - kRoastSeconds) / kDropFallSeconds);
}

double SimulatedConnector::exhaust_curve(double t) { return std::min(210.0 - 60.0 * std::exp(-t / 60.0) + 0.02 * t, 255.0); }

double SimulatedConnector::gas_curve(double t) { return std::min(100.0, std::max(20.0, 75.0 - 0.05 * t)); }

double SimulatedConnector::airflow_curve(double t) { return std::min(100.0, std::max(0.0, 40.0 + 0.03 * t)); }

ConnectorInfo SimulatedConnector::describe() const {
  ConnectorInfo info;
  info.channels = {"bt", "et", "gas", "fan"};
  info.transport = "simulated";
  info.supports_discovery = true;
  return info;
}

ConnectorResult<DeviceList> SimulatedConnector::discover() {
  discovery::DiscoveredDevice device;
  device.id = "sim:roaster";
  device.channel = discovery::DeviceChannel::usb_serial;
  device.confidence = discovery::DiscoveryConfidence::known;
  device.display_name = "Built-in roast simulator";
  device.fingerprint_id = "simulator";
  device.suggested_protocol = "simulated";
  return DeviceList{device};
}

ConnectorResult<void> SimulatedConnector::connect() {
  connected_ = true;
  t_ = 0.0;
  return {};
}

ConnectorResult<SampleBatch> SimulatedConnector::read(SteadyInstant) {
  if (!connected_) return SampleBatch{};
  t_ += 1.0;
  const std::uint64_t batch = sequence_++;
  auto sample = [&](const char* id, const char* name, double value) {
    return new_hardware_sample("sim:roaster", "simulated", "simulator", id, name, value, SampleQuality::simulated,
                               batch);
  };
  SampleBatch out;
  out.reserve(4);
  out.push_back(sample("bt", "Bean Temp", bean_curve(t_)));
  out.push_back(sample("et", "Exhaust Temp", exhaust_curve(t_)));
  out.push_back(sample("gas", "Gas", gas_curve(t_)));
  out.push_back(sample("fan", "Airflow", airflow_curve(t_)));
  return out;
}

std::optional<std::string> SimulatedConnector::last_raw() const {
  char text[96];
  std::snprintf(text, sizeof text, "SIM t=%.0fs bt=%.1f et=%.1f", t_, bean_curve(t_), exhaust_curve(t_));
  return std::string(text);
}

}  // namespace quillmor::hardware::connectors
