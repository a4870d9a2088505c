#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hardware/connectors/base/connector.hpp"
#include "platform/phidget22_library.hpp"

namespace quillmor::hardware::connectors {

// The latest temperature of one opened channel, written by the library's callback threads and
// taken by reads. A detached board empties it and marks it detached until the board is back.
struct PhidgetReadingCell {
  std::mutex mutex;
  std::optional<double> latest;
  bool detached = false;
};

// What the library's callbacks point at: kept alive until the library object is deleted.
struct PhidgetCallbackBox {
  std::shared_ptr<PhidgetReadingCell> cell;
};

void phidget_store_temperature(PhidgetReadingCell& cell, double temperature);
extern "C" void phidget_temperature_trampoline(void* channel, void* context, double temperature);

// Reads thermocouple temperatures through the Phidget22 library: one library channel per
// configured channel, each reporting new temperatures through a change handler.
class PhidgetConnector final : public Connector {
 public:
  // `api` null: the library is absent and the transport reports itself not available.
  PhidgetConnector(HardwareProfile profile, const platform::Phidget22Api* api);
  explicit PhidgetConnector(HardwareProfile profile);
  ~PhidgetConnector() override;

  ConnectorKind kind() const override { return ConnectorKind::phidget; }
  ConnectorInfo describe() const override;
  ConnectorResult<DeviceList> discover() override;
  ConnectorResult<void> connect() override;
  void disconnect() override;
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override { return std::nullopt; }

  // Waits: 8 s for a configured channel to attach, 1.2 s when looking for any sensor.
  static constexpr std::uint32_t kConnectAttachMs = 8000;
  static constexpr std::uint32_t kDiscoverAttachMs = 1200;

 private:
  struct OpenChannel {
    platform::Phidget22Api::Handle handle = nullptr;
    std::unique_ptr<PhidgetCallbackBox> box;
    std::string channel_id;
    std::string channel_name;
  };

  void close_all();
  void teardown(platform::Phidget22Api::Handle& handle, std::unique_ptr<PhidgetCallbackBox> box);

  HardwareProfile profile_;
  const platform::Phidget22Api* api_;
  std::vector<OpenChannel> channels_;
  std::uint64_t sequence_ = 0;
};

}  // namespace quillmor::hardware::connectors
