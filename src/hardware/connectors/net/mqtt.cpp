/*
 * Keeps one MQTT subscription and turns its publishes into sample batches. No thread runs in the
 * background: the library's callbacks fire inside mosquitto_loop, on the thread that calls connect
 * or read, and leave payloads and failures in the inbox for those methods to pick up. Connect must
 * succeed before read, which maps the waiting payloads through NewestJsonMessage. After a lost
 * connection read reports the failure once, and the following read dials again with the same
 * client and inbox.
 */
#include "hardware/connectors/net/mqtt.hpp"

#include <mosquitto.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "hardware/connectors/http/json_field_map.hpp"
#include "hardware/connectors/http/json_path.hpp"
#include "hardware/connectors/http/newest_json_message.hpp"
#include "lib/utf8.hpp"

namespace quillmor::hardware::connectors {
namespace {

using Clock = std::chrono::steady_clock;
using Inbox = MqttConnector::Inbox;

constexpr int kKeepAliveSeconds = 15;
constexpr const char* kSystemCertificates = "/etc/ssl/certs";

// The library's global set-up must come before mosquitto_new; the once_flag keeps it to a single
// run even when several connectors connect from different threads.
void init_library_once() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

bool readable_now(int fd) {
  if (fd < 0) return false;
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

// For MOSQ_ERR_ERRNO the reason is in errno, so this must be called before another system call can
// overwrite it.
std::string client_error_text(int rc) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return mosquitto_strerror(rc);
}

void on_connect(mosquitto* client, void* user, int rc) {
  auto* inbox = static_cast<Inbox*>(user);
  if (rc != 0) {
    inbox->failure = mosquitto_connack_string(rc);
    return;
  }
  inbox->connected = true;
  // A clean session forgets subscriptions, so every (re)connection subscribes again.
  if (int sub = mosquitto_subscribe(client, nullptr, inbox->topic.c_str(), 0); sub != MOSQ_ERR_SUCCESS) {
    inbox->failure = client_error_text(sub);
  }
}

void on_message(mosquitto* client, void* user, const mosquitto_message* message) {
  auto* inbox = static_cast<Inbox*>(user);
  const std::size_t topic_length = message->topic ? std::strlen(message->topic) : 0;
  // The callback sees only the topic and payload, so the size on the wire is worked out again from
  // their lengths.
  const std::size_t packet = mqtt_publish_packet_size(topic_length, static_cast<std::size_t>(message->payloadlen));
  if (packet > kMqttMaxPacket) {
    inbox->failure = "incoming packet of " + std::to_string(packet) + " bytes exceeds the limit of " +
                     std::to_string(kMqttMaxPacket) + " bytes";
    // The failure is stored before the disconnect, so on_disconnect finds it set and leaves this
    // more exact text in place.
    mosquitto_disconnect(client);
    return;
  }
  inbox->payloads.emplace_back(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
}

void on_disconnect(mosquitto*, void* user, int rc) {
  auto* inbox = static_cast<Inbox*>(user);
  // An rc of 0 means this client asked for the disconnect, which is no failure.
  if (rc != 0 && !inbox->failure) inbox->failure = client_error_text(rc);
}

}  // namespace

// Counts a QoS 0 publish: one fixed byte, the remaining length in groups of 7 bits, the topic's
// two length bytes, the topic and the payload. A 10-byte topic with 115 payload bytes has 127
// remaining and makes 129 in all; one more payload byte needs a second length byte and makes 131.
std::size_t mqtt_publish_packet_size(std::size_t topic_length, std::size_t payload_length) {
  const std::size_t remaining = 2 + topic_length + payload_length;
  std::size_t length_bytes = 1;
  for (std::size_t r = remaining; r >= 128; r /= 128) ++length_bytes;
  return 1 + length_bytes + remaining;
}

std::string mqtt_client_id(const HardwareProfile& profile) {
  const std::string& chosen = profile.network.client_id;
  // The default id counts as no choice: a broker drops an existing client when another connects
  // with the same id, so two profiles left on the default would keep pushing each other out.
  if (!chosen.empty() && chosen != kDefaultMqttClientId) return chosen;
  // FNV-1a over the profile id: the same id on every run and every machine.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : profile.id) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = "quillmor-";
  // Twelve hex digits keep the whole id within the 23 characters every broker must accept.
  for (int shift = 44; shift >= 0; shift -= 4) id.push_back(kHex[(hash >> shift) & 0xF]);
  return id;
}

void MqttConnector::ClientDeleter::operator()(mosquitto* client) const { mosquitto_destroy(client); }

MqttConnector::MqttConnector(HardwareProfile profile) : profile_(std::move(profile)) {}

MqttConnector::~MqttConnector() = default;

std::chrono::milliseconds MqttConnector::wait_limit() const {
  return std::chrono::milliseconds(std::max<std::uint64_t>(profile_.timeout_ms, 200));
}

ConnectorInfo MqttConnector::describe() const {
  ConnectorInfo info;
  info.channels = json_map_channels(profile_);
  info.transport = "mqtt";
  return info;
}

std::optional<std::string> MqttConnector::last_raw() const {
  if (last_raw_.empty()) return std::nullopt;
  return last_raw_;
}

ConnectorResult<void> MqttConnector::connect() {
  const auto& network = profile_.network;
  if (network.topic.empty()) return ConnectorError{ConnectorErrorKind::config, "MQTT profile has no topic"};
  if (network.json_map.empty()) return ConnectorError{ConnectorErrorKind::config, "MQTT profile has no JSON field map"};
  init_library_once();
  auto subscribe_failed = [](const std::string& why) {
    return ConnectorError{ConnectorErrorKind::disconnected, "mqtt subscribe: " + why};
  };
  if (int rc = mosquitto_sub_topic_check(network.topic.c_str()); rc != MOSQ_ERR_SUCCESS) {
    return subscribe_failed(client_error_text(rc));
  }

  auto inbox = std::make_unique<Inbox>();
  inbox->topic = network.topic;
  const std::string client_id = mqtt_client_id(profile_);
  // The client keeps a raw pointer to the inbox as its callbacks' user data. Moving the unique_ptr
  // later does not move the Inbox itself, so the pointer stays good.
  std::unique_ptr<mosquitto, ClientDeleter> client(mosquitto_new(client_id.c_str(), true, inbox.get()));
  if (!client) return subscribe_failed(std::strerror(errno));
  mosquitto_int_option(client.get(), MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  if (!network.auth_token.empty()) {
    mosquitto_username_pw_set(client.get(), network.client_id.c_str(), network.auth_token.c_str());
  }
  if (network.tls) {
    // TLS with the system's trusted authorities; the broker's name is checked against its certificate.
    mosquitto_int_option(client.get(), MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    if (int rc = mosquitto_tls_set(client.get(), nullptr, kSystemCertificates, nullptr, nullptr, nullptr);
        rc != MOSQ_ERR_SUCCESS) {
      return ConnectorError{ConnectorErrorKind::config, "mqtt tls: " + client_error_text(rc)};
    }
    mosquitto_tls_insecure_set(client.get(), false);
  }
  mosquitto_connect_callback_set(client.get(), on_connect);
  mosquitto_message_callback_set(client.get(), on_message);
  mosquitto_disconnect_callback_set(client.get(), on_disconnect);

  // The old client is destroyed before the old inbox it points to. Returns above this line leave
  // an earlier connection untouched; from here on a failure goes through refused(), which drops
  // both.
  client_ = std::move(client);
  inbox_ = std::move(inbox);
  connecting_ = false;
  // Connected means the broker said so: the connect waits for its acknowledgement, so a broker
  // that is not there, or that refuses the login, is a failed connect and never a session that
  // shows itself connected.
  if (int rc = mosquitto_connect_async(client_.get(), network.host.c_str(), network.port, kKeepAliveSeconds);
      rc != MOSQ_ERR_SUCCESS) {
    return refused(client_error_text(rc));
  }
  connecting_ = true;
  const auto deadline = Clock::now() + wait_limit();
  while (!inbox_->connected && !inbox_->failure) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Stops at zero, since mosquitto_loop takes a negative time-out as its default of one second.
    if (left.count() <= 0) {
      return refused("no answer from the broker within " + std::to_string(wait_limit().count()) + " ms");
    }
    const int rc = mosquitto_loop(client_.get(), static_cast<int>(left.count()), 1);
    if (rc != MOSQ_ERR_SUCCESS && !inbox_->failure) inbox_->failure = client_error_text(rc);
  }
  // The broker may have accepted the login while the subscribe call in on_connect failed, so the
  // failure is tested even when connected is set.
  if (inbox_->failure) return refused(*inbox_->failure);
  return {};
}

// Takes the text by value because it may be the inbox's own failure, and disconnect() destroys the
// inbox.
ConnectorError MqttConnector::refused(std::string why) {
  disconnect();
  return ConnectorError{ConnectorErrorKind::disconnected, "mqtt: " + why};
}

void MqttConnector::disconnect() {
  // The client goes first, so it never holds a pointer to an inbox that is gone.
  client_.reset();
  inbox_.reset();
  connecting_ = false;
}

ConnectorResult<SampleBatch> MqttConnector::read(SteadyInstant) {
  if (!client_) return ConnectorError{ConnectorErrorKind::disconnected, "mqtt connection gone"};
  // Takes the text by value: it often is the inbox's own failure, which is cleared here.
  auto failed = [&](std::string why) {
    // The next read starts a fresh connection on the same client.
    connecting_ = false;
    inbox_->failure.reset();
    return ConnectorError{ConnectorErrorKind::disconnected, "mqtt: " + why};
  };
  // Only starts the connection; the loop below carries it through, and on_connect subscribes again
  // once the broker accepts.
  if (!connecting_) {
    const auto& network = profile_.network;
    if (int rc = mosquitto_connect_async(client_.get(), network.host.c_str(), network.port, kKeepAliveSeconds);
        rc != MOSQ_ERR_SUCCESS) {
      return failed(client_error_text(rc));
    }
    connecting_ = true;
  }
  const auto deadline = Clock::now() + wait_limit();
  // Payloads left by an earlier call end the wait at once. If the limit passes with neither a
  // payload nor a failure, the read gives an empty batch, not an error.
  while (inbox_->payloads.empty() && !inbox_->failure) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    const int rc = mosquitto_loop(client_.get(), static_cast<int>(left.count()), 1);
    // on_disconnect may already have stored the reason during this call, so the return code fills
    // in only when nothing is there.
    if (rc != MOSQ_ERR_SUCCESS && !inbox_->failure) inbox_->failure = client_error_text(rc);
  }
  if (!inbox_->payloads.empty()) {
    // A failure met while taking the waiting publishes is reported by the next read, after the
    // readings that came before it.
    take_waiting_publishes();
    NewestJsonMessage newest(profile_, "mqtt");
    for (auto& payload : inbox_->payloads) newest.add(lossy_utf8(payload), sequence_);
    inbox_->payloads.clear();
    return newest.take(last_raw_);
  }
  if (inbox_->failure) return failed(*inbox_->failure);
  return SampleBatch{};
}

void MqttConnector::take_waiting_publishes() {
  const int fd = mosquitto_socket(client_.get());
  // Each round handles at most one packet without waiting, and the bound keeps a fast publisher
  // from holding the read. A failure already stored skips the loop.
  for (std::size_t round = 0; round < kMaxWaitingMessages && !inbox_->failure; ++round) {
    const std::size_t before = inbox_->payloads.size();
    if (const int rc = mosquitto_loop(client_.get(), 0, 1); rc != MOSQ_ERR_SUCCESS) {
      if (!inbox_->failure) inbox_->failure = client_error_text(rc);
      return;
    }
    // A round may handle a packet that is no publish, such as a ping reply, so the drain ends only
    // when nothing was added and the socket has no more to read.
    if (inbox_->payloads.size() == before && !readable_now(fd)) return;
  }
}

}  // namespace quillmor::hardware::connectors
