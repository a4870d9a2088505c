#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hardware/connectors/connector_factory.hpp"
#include "hardware/connectors/net/web_socket.hpp"
#include "support/connector_reads.hpp"
#include "support/loopback_web_servers.hpp"

namespace quillmor::hardware {
namespace {

using testing::read_message;
using namespace std::chrono_literals;
using connectors::WebSocketConnector;
using testing::LoopbackWebSocketServer;

HardwareProfile ws_profile(const std::string& url) {
  HardwareProfile profile;
  profile.id = "user:ws";
  profile.connector = ConnectorKind::web_socket;
  profile.timeout_ms = 1000;  // roomy: a loaded machine must not turn a slow answer into a time-out
  profile.network.url = url;
  profile.network.json_map = {{"bt", "Bean", "bt"}, {"et", "Env", "et"}};
  return profile;
}

class WebSocketConnectorTest : public ::testing::Test {
 protected:
  void connect(const HardwareProfile& profile) {
    connector_ = std::make_unique<WebSocketConnector>(profile);
    auto connected = connector_->connect();
    // A short time-out under test may expire in the handshake on a loaded machine; connecting is
    // not what those tests are about, so a timed-out handshake is tried again.
    for (int retry = 0; retry < 5 && !connected.ok() && connected.error().message.find("timed out") != std::string::npos; ++retry) {
      connected = connector_->connect();
    }
    ASSERT_TRUE(connected.ok()) << connected.error().text();
    ASSERT_TRUE(server_.wait_for_client(10s));
  }
  LoopbackWebSocketServer server_;
  std::unique_ptr<WebSocketConnector> connector_;
};

TEST_F(WebSocketConnectorTest, TextAndBinaryMessagesBecomeReadings) {
  auto profile = ws_profile(server_.url("/data"));
  profile.network.init_payload = R"({"subscribe":"temps"})";
  connect(profile);
  ASSERT_TRUE(server_.wait_for_messages(1, 2s));
  EXPECT_EQ(server_.received(), (std::vector<std::string>{R"({"subscribe":"temps"})"}));

  const std::string message = R"({"bt": 200.1, "et": "hot"})";
  server_.send_text(message);
  auto text = read_message(*connector_);
  ASSERT_TRUE(text.ok()) << text.error().text();
  ASSERT_EQ(text->size(), 1u);
  EXPECT_EQ(text->front().value, 200.1);
  EXPECT_EQ(text->front().device_id, "websocket");
  EXPECT_EQ(text->front().connector_type, "websocket");
  EXPECT_EQ(text->front().machine_profile, "user:ws");
  EXPECT_EQ(text->front().sequence_number, 0u);
  EXPECT_EQ(connector_->last_raw(), std::optional<std::string>(message));

  server_.send_binary(message);
  auto binary = read_message(*connector_);
  ASSERT_TRUE(binary.ok());
  ASSERT_EQ(binary->size(), 1u);
  EXPECT_EQ(binary->front().value, 200.1);
  EXPECT_EQ(binary->front().sequence_number, 1u);
  // The initial message goes out once per connect, never on reads.
  EXPECT_EQ(server_.received().size(), 1u);
}

TEST_F(WebSocketConnectorTest, BadJsonUsesUpSequenceNumbers) {
  connect(ws_profile(server_.url()));
  for (int i = 0; i < 3; ++i) {
    server_.send_text("not json");
    auto bad = read_message(*connector_);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, ConnectorErrorKind::parse_error);
  }
  server_.send_text(R"({"bt": 150})");
  auto good = read_message(*connector_);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good->front().sequence_number, 3u);
}

// A server that pushes faster than the session reads: one read takes every message already
// received and reports the newest reading (a page that is not JSON does not hide it), so nothing
// is left to make later readings stale, and a close behind them is the very next thing reported.
TEST_F(WebSocketConnectorTest, AReadReportsTheNewestOfTheWaitingMessages) {
  connect(ws_profile(server_.url()));
  for (int i = 1; i <= 5; ++i) server_.send_text("{\"bt\": " + std::to_string(180 + i) + "}");
  server_.send_text("<html>rebooting</html>");
  auto newest = read_message(*connector_);
  ASSERT_TRUE(newest.ok()) << newest.error().text();
  ASSERT_EQ(newest->size(), 1u);
  EXPECT_EQ(newest->front().value, 185.0);
  EXPECT_EQ(newest->front().sequence_number, 4u);
  EXPECT_EQ(connector_->last_raw(), std::optional<std::string>(R"({"bt": 185})"));

  server_.send_text(R"({"bt": 190})");
  server_.send_text(R"({"bt": 191})");
  server_.close_connection();
  auto last = read_message(*connector_);
  ASSERT_TRUE(last.ok()) << last.error().text();
  EXPECT_EQ(last->front().value, 191.0);
  auto closed = connector_->read(std::chrono::steady_clock::now());
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().text(), "[disconnected] ws closed");
}

TEST_F(WebSocketConnectorTest, PingIsAnsweredAndGivesAnEmptyBatch) {
  connect(ws_profile(server_.url()));
  server_.send_ping("abc");
  auto batch = connector_->read(std::chrono::steady_clock::now());
  ASSERT_TRUE(batch.ok());
  EXPECT_TRUE(batch->empty());
  ASSERT_TRUE(server_.wait_for_pongs(1, 2s));
  EXPECT_EQ(server_.pongs().front(), "abc");
}

TEST_F(WebSocketConnectorTest, SilentServerGivesEmptyBatchesWithinTheTimeOut) {
  auto profile = ws_profile(server_.url());
  profile.timeout_ms = 10;  // the floor of 200 ms applies
  connect(profile);
  const auto start = std::chrono::steady_clock::now();
  auto batch = connector_->read(start);
  const auto spent = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(batch.ok());
  EXPECT_TRUE(batch->empty());
  EXPECT_GE(spent, 190ms);
  EXPECT_LT(spent, 2s);
  // The wait that expired left the message to the next read.
  server_.send_text(R"({"et": 180})");
  auto later = read_message(*connector_);
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(later->at(0).channel_id, "et");
}

TEST_F(WebSocketConnectorTest, ClosedByPeerThenGoneAfterDisconnect) {
  connect(ws_profile(server_.url()));
  server_.close_connection();
  auto closed = read_message(*connector_);
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().text(), "[disconnected] ws closed");
  auto again = connector_->read(std::chrono::steady_clock::now());
  EXPECT_EQ(again.error().text(), "[disconnected] ws closed");
  connector_->disconnect();
  auto gone = connector_->read(std::chrono::steady_clock::now());
  EXPECT_EQ(gone.error().text(), "[disconnected] ws socket gone");
  // A reconnect opens a new connection.
  ASSERT_TRUE(connector_->connect().ok());
  for (int i = 0; i < 100 && server_.clients_accepted() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server_.clients_accepted(), 2);
}

TEST_F(WebSocketConnectorTest, RefusedUpgradeAndMissingMap) {
  server_.refuse_upgrades(true);
  WebSocketConnector connector(ws_profile(server_.url("/x?token=secret")));
  auto refused = connector.connect();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ConnectorErrorKind::disconnected);
  const std::string prefix = "ws connect " + server_.url("/x") + ": ";
  EXPECT_TRUE(refused.error().message.starts_with(prefix)) << refused.error().message;
  EXPECT_EQ(refused.error().message.find("secret"), std::string::npos);
  EXPECT_EQ(connector.read(std::chrono::steady_clock::now()).error().text(), "[disconnected] ws socket gone");

  auto unmapped = ws_profile(server_.url());
  unmapped.network.json_map.clear();
  EXPECT_EQ(create_connector(unmapped)->connect().error().text(),
            "[config] WebSocket profile has no JSON field map");
  const auto info = create_connector(ws_profile(server_.url()))->describe();
  EXPECT_EQ(info.transport, "websocket");
  EXPECT_EQ(info.channels, (std::vector<std::string>{"bt", "et"}));
}

TEST(WebSocketTls, UntrustedCertificateIsRefused) {
  // A TLS connect to a plain server cannot pass the handshake, and a wss URL never falls back.
  LoopbackWebSocketServer plain;
  auto profile = ws_profile("");
  profile.network.host = "127.0.0.1";
  profile.network.port = plain.port();
  profile.network.tls = true;
  WebSocketConnector connector(profile);
  auto result = connector.connect();
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().message.starts_with("ws connect wss://127.0.0.1:" + std::to_string(plain.port()) + ": "))
      << result.error().message;
}

}  // namespace
}  // namespace quillmor::hardware
