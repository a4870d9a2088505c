#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "hardware/connectors/base/connector.hpp"

struct mosquitto;

namespace quillmor::hardware::connectors {

// Subscribes to one topic on an MQTT broker and maps each publish through the profile's JSON
// field map. `connect` answers once the broker has acknowledged the login. The client's network
// loop runs only inside `connect` and `read`, on the session's own thread, and
// each read is bounded by the profile's time-out (at least 200 ms): no publish in time is an
// empty batch. A read takes every publish already received and reports the newest.
class MqttConnector final : public Connector {
 public:
  explicit MqttConnector(HardwareProfile profile);
  ~MqttConnector() override;

  ConnectorKind kind() const override { return ConnectorKind::mqtt; }
  ConnectorInfo describe() const override;
  ConnectorResult<DeviceList> discover() override { return DeviceList{}; }
  ConnectorResult<void> connect() override;
  void disconnect() override;
  ConnectorResult<SampleBatch> read(SteadyInstant now) override;
  std::optional<std::string> last_raw() const override;

  // What the client's callbacks hand to the reading thread (the callbacks run inside `read`).
  struct Inbox {
    std::deque<std::string> payloads;
    std::optional<std::string> failure;  // the client's error text
    bool connected = false;              // the broker acknowledged the connection
    std::string topic;
  };

 private:
  struct ClientDeleter {
    void operator()(mosquitto* client) const;
  };
  std::chrono::milliseconds wait_limit() const;
  // A connect that failed: the client is dropped and the reason given.
  ConnectorError refused(std::string why);
  // Moves every publish that the broker has already sent into the inbox, without waiting.
  void take_waiting_publishes();

  HardwareProfile profile_;
  std::unique_ptr<mosquitto, ClientDeleter> client_;
  std::unique_ptr<Inbox> inbox_;
  bool connecting_ = false;
  std::uint64_t sequence_ = 0;
  std::string last_raw_;
};

// The client id a profile's sessions log in with. Two clients under one id on one broker keep
// dropping each other, so a profile that names none of its own (empty, or the id every profile
// is given by default) logs in under "quillmor-" and a stable hash of its profile id.
std::string mqtt_client_id(const HardwareProfile& profile);

// The size of a QoS 0 PUBLISH packet with this topic and payload, header included.
std::size_t mqtt_publish_packet_size(std::size_t topic_length, std::size_t payload_length);
inline constexpr std::size_t kMqttMaxPacket = 10240;

}  // namespace quillmor::hardware::connectors
