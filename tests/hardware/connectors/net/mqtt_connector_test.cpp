/*
 * Runs the MQTT connector against a real Mosquitto broker on loopback, from configuration errors
 * to login, subscription and decoding. In these tests connect reaches the broker, the first read
 * subscribes, and later reads report what was published. Tests that publish therefore do one read
 * beforehand, or the broker would have no subscriber to deliver to. Each test that needs a broker
 * starts its own, so sessions and messages do not carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "hardware/connectors/connector_factory.hpp"
#include "hardware/connectors/net/mqtt.hpp"
#include "support/connector_reads.hpp"
#include "support/mosquitto_broker.hpp"

namespace quillmor::hardware {
namespace {

using testing::read_message;
using testing::read_once;
using connectors::mqtt_client_id;
using connectors::MqttConnector;
using testing::MosquittoBroker;

HardwareProfile mqtt_profile(unsigned short port, const std::string& topic = "roaster/+/temps") {
  HardwareProfile profile;
  profile.id = "user:mqtt";
  profile.connector = ConnectorKind::mqtt;
  profile.timeout_ms = 300;
  profile.network.host = "127.0.0.1";
  profile.network.port = port;
  profile.network.topic = topic;
  profile.network.json_map = {{"bt", "Bean", "bt"}, {"et", "Env", "et"}};
  return profile;
}

TEST(MqttConnector, ConfigurationChecksComeFirst) {
  // Both the topic and the field map are missing, and the topic is reported first. No broker is
  // started here, so these errors must not depend on reaching one.
  auto profile = mqtt_profile(1883, "");
  profile.network.json_map.clear();
  EXPECT_EQ(create_connector(profile)->connect().error().text(), "[config] MQTT profile has no topic");
  profile.network.topic = "t";
  EXPECT_EQ(create_connector(profile)->connect().error().text(), "[config] MQTT profile has no JSON field map");
  MqttConnector unconnected(mqtt_profile(1883));
  EXPECT_EQ(read_once(unconnected).error().text(), "[disconnected] mqtt connection gone");
  // Discovery succeeds with an empty list even though this connector has never been connected.
  EXPECT_TRUE(unconnected.discover()->empty());
  EXPECT_EQ(unconnected.describe().transport, "mqtt");
}

TEST(MqttConnector, WildcardSubscriptionDeliversPublishes) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.running());
  MqttConnector connector(mqtt_profile(broker.port()));
  ASSERT_TRUE(connector.connect().ok());
  // The first read logs in and subscribes; nothing is published yet.
  auto first = read_once(connector);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_TRUE(first->empty());

  // The text value "x" is no number, so et gives no sample and the batch holds bt alone.
  ASSERT_TRUE(broker.publish("roaster/1/temps", R"({"bt": 201.5, "et": "x"})"));
  auto one = read_message(connector);
  ASSERT_TRUE(one.ok()) << one.error().text();
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(one->front().value, 201.5);
  EXPECT_EQ(one->front().device_id, "mqtt");
  EXPECT_EQ(one->front().connector_type, "mqtt");
  ASSERT_TRUE(broker.publish("roaster/2/temps", R"({"et": 230})"));
  auto two = read_message(connector);
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two->size(), 1u);
  EXPECT_EQ(two->front().channel_id, "et");
  // The sequence number runs on across topics: both publishes match the wildcard and share one
  // count.
  EXPECT_EQ(two->front().sequence_number, one->front().sequence_number + 1);
  EXPECT_EQ(connector.last_raw(), std::optional<std::string>(R"({"et": 230})"));

  // The kept raw text stops at 240 characters. A cut there falls inside the pad string and would
  // be invalid JSON, so the successful read shows that decoding used the whole payload.
  const std::string padded = R"({"bt": 100, "pad": ")" + std::string(300, 'p') + "\"}";
  ASSERT_TRUE(broker.publish("roaster/1/temps", padded));
  ASSERT_TRUE(read_message(connector).ok());
  EXPECT_EQ(connector.last_raw(), std::optional<std::string>(padded.substr(0, 240)));

  // A closed connector gives the same error as one that was never connected.
  connector.disconnect();
  EXPECT_EQ(read_once(connector).error().text(), "[disconnected] mqtt connection gone");
}

TEST(MqttConnector, OversizedPacketEndsTheRead) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.running());
  MqttConnector connector(mqtt_profile(broker.port(), "big"));
  ASSERT_TRUE(connector.connect().ok());
  // This read subscribes. An ordinary publish goes only to clients already subscribed, so the
  // order matters.
  ASSERT_TRUE(read_once(connector).ok());
  ASSERT_TRUE(broker.publish("big", std::string(11000, 'x')));
  auto result = read_message(connector);
  ASSERT_FALSE(result.ok());
  // The size is that of the packet, not the payload: 1 header byte, 2 length bytes, 2 bytes for
  // the topic length, 3 for "big" and 11000 of payload make 11008.
  EXPECT_EQ(result.error().text(),
            "[disconnected] mqtt: incoming packet of 11008 bytes exceeds the limit of 10240 bytes");
}

// A device that publishes faster than the session reads: each read takes every publish already
// received and reports the newest reading, so the readings never fall behind. A payload that is
// not JSON does not hide the reading before it; one with nothing else behind it is reported.
TEST(MqttConnector, AReadReportsTheNewestOfTheWaitingPublishes) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.running());
  MqttConnector connector(mqtt_profile(broker.port(), "fast"));
  ASSERT_TRUE(connector.connect().ok());
  ASSERT_TRUE(read_once(connector).ok());  // logs in and subscribes
  ASSERT_TRUE(broker.publish("fast", R"({"bt": 180})"));
  auto first = read_message(connector);
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_EQ(first->size(), 1u);

  // Five readings, 181 to 185, are followed by a page that is not JSON and an object without a
  // mapped field. Neither may hide 185.
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(broker.publish("fast", "{\"bt\": " + std::to_string(180 + i) + "}"));
  ASSERT_TRUE(broker.publish("fast", "<html>rebooting</html>"));
  ASSERT_TRUE(broker.publish("fast", R"({"other": 1})"));
  // One publish per read would take five reads to reach the newest; the broker may hand them on
  // in more than one go on a starved machine, but never one by one.
  std::vector<double> reported;
  std::uint64_t newest_sequence = 0;
  // Stops once 185 is reported. Ten reads are the upper bound, so a lost message fails the test
  // instead of hanging it.
  for (int i = 0; i < 10 && (reported.empty() || reported.back() != 185.0); ++i) {
    auto batch = read_once(connector);
    if (!batch.ok()) {
      EXPECT_EQ(batch.error().kind, ConnectorErrorKind::parse_error);  // the page alone, handed on apart
      continue;
    }
    // A read may find nothing, or only the object without a mapped field; neither counts as a
    // report.
    if (batch->empty()) continue;
    reported.push_back(batch->front().value);
    newest_sequence = batch->front().sequence_number;
  }
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 185.0);
  EXPECT_LE(reported.size(), 3u);
  // Readings may be passed over but must not come out of order.
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  // Readings that were passed over still take a number: 185 is the fifth after the first one,
  // however few batches were reported.
  EXPECT_EQ(newest_sequence, first->front().sequence_number + 5);

  // An empty payload is not JSON either. With no reading waiting beside it the error surfaces, yet
  // the link stays up and 190 arrives without a new connect.
  ASSERT_TRUE(broker.publish("fast", ""));
  auto bad = read_message(connector);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, ConnectorErrorKind::parse_error);
  ASSERT_TRUE(broker.publish("fast", R"({"bt": 190})"));
  auto fresh = read_message(connector);
  ASSERT_TRUE(fresh.ok()) << fresh.error().text();
  EXPECT_EQ(fresh->front().value, 190.0);
}

// Each profile logs in under a client id of its own, stable from its profile id: two sessions on
// one broker do not drop each other.
TEST(MqttConnector, EveryProfileHasAClientIdOfItsOwn) {
  auto a = mqtt_profile(1883);
  a.id = "user:1765880000000";
  auto b = a;
  b.id = "user:1765880000001";
  EXPECT_EQ(mqtt_client_id(a), mqtt_client_id(a));
  EXPECT_NE(mqtt_client_id(a), mqtt_client_id(b));
  EXPECT_TRUE(mqtt_client_id(a).starts_with("quillmor-"));
  // MQTT servers need not accept client ids longer than 23 bytes, so the derived id has to stay
  // within that.
  EXPECT_LE(mqtt_client_id(a).size(), 23u);
  auto named = a;
  // A client id set in the profile wins over the derived one; clearing it brings the derived one
  // back.
  named.network.client_id = "roaster-7";
  EXPECT_EQ(mqtt_client_id(named), "roaster-7");
  named.network.client_id.clear();
  EXPECT_EQ(mqtt_client_id(named), mqtt_client_id(a));

  MosquittoBroker broker;
  ASSERT_TRUE(broker.running());
  a.network.port = b.network.port = broker.port();
  a.network.topic = b.network.topic = "shared";
  MqttConnector first(a);
  MqttConnector second(b);
  ASSERT_TRUE(first.connect().ok());
  ASSERT_TRUE(second.connect().ok());
  // Both sessions must be subscribed before the first publish, or one of them would miss round 0.
  for (MqttConnector* connector : {&first, &second}) {
    auto login = read_once(*connector);  // logs in and subscribes
    ASSERT_TRUE(login.ok()) << login.error().text();
  }
  // A broker closes the older session when a second client logs in under the same id. Repeated
  // rounds show that both sessions stay up and each gets every message.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(broker.publish("shared", "{\"bt\": " + std::to_string(200 + round) + "}"));
    for (MqttConnector* connector : {&first, &second}) {
      auto batch = read_message(*connector);
      ASSERT_TRUE(batch.ok()) << round << ": " << batch.error().text();
      ASSERT_EQ(batch->size(), 1u);
      EXPECT_EQ(batch->front().value, 200.0 + round);
    }
  }
}

// Connected means the broker said so: where no broker listens, the connect itself fails.
TEST(MqttConnector, BrokerDownFailsTheConnect) {
  MqttConnector connector(mqtt_profile(testing::free_loopback_port()));
  auto result = connector.connect();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, ConnectorErrorKind::disconnected);
  // This is the system's text for a refused TCP connection. A broker that rejects a login is
  // reported as "Connection Refused", with a capital R, as the credentials test expects.
  EXPECT_EQ(result.error().message, "mqtt: Connection refused");
  EXPECT_EQ(read_once(connector).error().text(), "[disconnected] mqtt connection gone");
}

TEST(MqttConnector, CredentialsComeFromClientIdAndToken) {
  MosquittoBroker broker(MosquittoBroker::Credentials{"roaster-7", "s3cret"});
  ASSERT_TRUE(broker.running());

  auto profile = mqtt_profile(broker.port(), "t");
  // The client id doubles as the user name and the token is the password, so both must match what
  // the broker was given.
  profile.network.client_id = "roaster-7";
  profile.network.auth_token = "wrong";
  MqttConnector refused(profile);
  auto denied = refused.connect();
  ASSERT_FALSE(denied.ok());
  EXPECT_TRUE(denied.error().message.starts_with("mqtt: Connection Refused")) << denied.error().message;
  // The error text must not repeat the token, as it can end up in front of the user.
  EXPECT_EQ(denied.error().message.find("wrong"), std::string::npos);

  auto anonymous = profile;
  // The client id is still set; an empty token alone is enough for this broker to turn the login
  // down.
  anonymous.network.auth_token.clear();
  MqttConnector no_login(anonymous);
  EXPECT_FALSE(no_login.connect().ok());

  profile.network.auth_token = "s3cret";
  MqttConnector accepted(profile);
  ASSERT_TRUE(accepted.connect().ok());
  auto first = read_once(accepted);
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_TRUE(broker.publish("t", R"({"bt": 180})"));
  auto batch = read_message(accepted);
  ASSERT_TRUE(batch.ok()) << batch.error().text();
  EXPECT_EQ(batch->size(), 1u);
}

TEST(MqttConnector, ASilentBrokerCostsTheTimeOutPerRead) {
  MosquittoBroker broker;
  ASSERT_TRUE(broker.running());
  auto profile = mqtt_profile(broker.port(), "quiet");
  // A time-out of 0 does not make reads return at once: a lower limit applies, and the read below
  // must wait at least 190 ms.
  profile.timeout_ms = 0;
  MqttConnector connector(profile);
  ASSERT_TRUE(connector.connect().ok());
  // The clock starts after connect, so only the read is measured. The upper bound is wide to allow
  // for a slow machine.
  const auto start = std::chrono::steady_clock::now();
  auto batch = read_once(connector);
  const auto spent = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(batch.ok());
  EXPECT_TRUE(batch->empty());
  EXPECT_GE(spent, std::chrono::milliseconds(190));
  EXPECT_LT(spent, std::chrono::seconds(2));
}

TEST(MqttConnector, PacketSizeCountsHeaderTopicAndPayload) {
  // The parts are the type byte, the length field and the rest. For 10 bytes of payload the rest
  // is 2 + 3 + 10 = 15; for 200 it is 205, which is over 127 and needs a second length byte.
  EXPECT_EQ(connectors::mqtt_publish_packet_size(3, 10), 1u + 1u + 15u);
  EXPECT_EQ(connectors::mqtt_publish_packet_size(3, 200), 1u + 2u + 205u);
  EXPECT_GT(connectors::mqtt_publish_packet_size(3, 11000), connectors::kMqttMaxPacket);
}

}  // namespace
}  // namespace quillmor::hardware
