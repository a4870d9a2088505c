#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hardware/connectors/net/tcp_socket.hpp"
#include "hardware/connectors/net/udp.hpp"

namespace quillmor::hardware::connectors {
namespace {

using namespace std::chrono_literals;
using K = ConnectorErrorKind;

HardwareProfile network_profile(ConnectorKind kind, std::string host, std::uint16_t port, LineDialect dialect) {
  HardwareProfile p = default_hardware_profile();
  p.id = "user:9";
  p.connector = kind;
  p.timeout_ms = 0;  // floor: 200 ms
  p.network.host = std::move(host);
  p.network.port = port;
  p.network.stream_dialect = dialect;
  ChannelMap bt;
  bt.channel_id = "bt";
  ChannelMap et;
  et.channel_id = "et";
  p.channels = {bt, et};
  return p;
}

// A loopback TCP device: accepts one connection; the test writes to and reads from it.
class LoopbackTcpDevice {
 public:
  LoopbackTcpDevice() {
    listener_ = Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listener_.fd(), reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_.fd(), 4);
  }
  std::uint16_t port() const { return port_; }
  void accept() {
    client_ = Socket(::accept(listener_.fd(), nullptr, nullptr));
    set_receive_timeout(client_.fd(), 100ms);
  }
  void send(std::string_view text) { ::send(client_.fd(), text.data(), text.size(), MSG_NOSIGNAL); }
  std::string received() {
    char buf[256];
    ssize_t n = ::recv(client_.fd(), buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  void hang_up() { client_ = Socket(); }

 private:
  Socket listener_;
  Socket client_;
  std::uint16_t port_ = 0;
};

// Answers each "READ" the device receives with the next scripted reply (an empty one: no answer).
class PollAnswerer {
 public:
  PollAnswerer(LoopbackTcpDevice& device, std::vector<std::string> replies)
      : thread_([this, &device, replies = std::move(replies)] {
          std::size_t next = 0;
          std::string pending;
          while (!stop_ && next < replies.size()) {
            pending += device.received();
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
              polls_.push_back(pending.substr(0, end));
              pending.erase(0, end + 1);
              if (next < replies.size()) device.send(replies[next++]);
            }
          }
        }) {}
  ~PollAnswerer() { join(); }
  std::vector<std::string> polls() {
    join();
    return polls_;
  }

 private:
  void join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> stop_{false};
  std::vector<std::string> polls_;
  std::thread thread_;
};

// A TC4 device that answers a poll with a comment and an echo before its reading, or too late for
// the read that polled: each read reports the reading that answered its own poll.
TEST(TcpSocketConnector, APollReportsTheNewestReadingReceivedSinceItWasSent) {
  LoopbackTcpDevice device;
  TcpSocketConnector connector(network_profile(ConnectorKind::tcp_socket, "127.0.0.1", device.port(),
                                               LineDialect::tc4_ascii));
  EXPECT_EQ(connector.kind(), ConnectorKind::tcp_socket);
  EXPECT_EQ(connector.describe().channels, (std::vector<std::string>{"bt", "et"}));
  EXPECT_EQ(connector.describe().transport, "tcp_socket");
  ASSERT_TRUE(connector.connect().ok());
  device.accept();
  device.send("19,189,209\n");  // sent before any poll: answers none
  PollAnswerer answerer(device, {"# TC4 ready\r\nREAD\r\n20,190,210\r\n", "", "22,192,212\n"});

  auto first = connector.read({});
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_EQ(first->size(), 3u);
  EXPECT_DOUBLE_EQ((*first)[1].value, 190);
  EXPECT_EQ((*first)[0].device_id, "127.0.0.1:" + std::to_string(device.port()));
  EXPECT_EQ((*first)[0].connector_type, "tcp_socket");
  EXPECT_EQ((*first)[0].machine_profile, "user:9");
  EXPECT_EQ(connector.last_raw(), "20,190,210");

  auto unanswered = connector.read({});
  ASSERT_TRUE(unanswered.ok());
  EXPECT_TRUE(unanswered->empty());
  device.send("21,191,211\n");  // the answer to that poll, after its read gave up
  auto third = connector.read({});
  ASSERT_TRUE(third.ok()) << third.error().text();
  ASSERT_EQ(third->size(), 3u);
  EXPECT_DOUBLE_EQ((*third)[1].value, 192);
  EXPECT_EQ((*third)[1].sequence_number, 1u);
  EXPECT_EQ(answerer.polls(), (std::vector<std::string>{"READ", "READ", "READ"}));
}

TEST(TcpSocketConnector, KeepsCutLinesAndBoundsLongOnes) {
  LoopbackTcpDevice device;
  TcpSocketConnector connector(network_profile(ConnectorKind::tcp_socket, "127.0.0.1", device.port(),
                                               LineDialect::csv_line));
  ASSERT_TRUE(connector.connect().ok());
  device.accept();

  auto quiet = connector.read({});
  ASSERT_TRUE(quiet.ok());
  EXPECT_TRUE(quiet->empty());
  EXPECT_EQ(device.received(), "");  // CSV devices are never polled

  device.send("1,2");
  auto cut = connector.read({});
  ASSERT_TRUE(cut.ok());
  EXPECT_TRUE(cut->empty());
  device.send("00\n1,2,3\r");  // a carriage return alone ends no line
  auto whole = connector.read({});
  ASSERT_TRUE(whole.ok());
  ASSERT_EQ(whole->size(), 2u);
  EXPECT_DOUBLE_EQ((*whole)[1].value, 200);
  auto unended = connector.read({});
  ASSERT_TRUE(unended.ok());
  EXPECT_TRUE(unended->empty());

  device.send("\n" + std::string(70 * 1024, '9'));
  auto rest = connector.read({});  // "1,2,3\r\n"
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(rest->size(), 3u);
  // One bad line, skipped with a warning: the link and the session go on.
  auto too_long = connector.read({});
  ASSERT_TRUE(too_long.ok()) << too_long.error().text();
  EXPECT_TRUE(too_long->empty());
  device.send("999\n5,6\n");
  auto after = connector.read({});
  ASSERT_TRUE(after.ok()) << after.error().text();
  ASSERT_EQ(after->size(), 2u);
  EXPECT_DOUBLE_EQ((*after)[0].value, 5);

  device.send("\xc3\x28\n");
  auto bad = connector.read({});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), (ConnectorError{K::io, "tcp read: stream did not contain valid UTF-8"}));

  device.hang_up();
  auto eof = connector.read({});
  ASSERT_FALSE(eof.ok());
  EXPECT_EQ(eof.error(), (ConnectorError{K::disconnected, "tcp EOF"}));
  connector.disconnect();
  auto gone = connector.read({});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), (ConnectorError{K::disconnected, "tcp reader gone"}));
}

// A megabyte without a line feed is one bad line: skipped, and the reading behind it is reported
// by the same read rather than a bound's worth of the line per read.
TEST(TcpSocketConnector, AMegabyteLineIsSkippedAndTheNextReadingFollowsAtOnce) {
  LoopbackTcpDevice device;
  auto profile = network_profile(ConnectorKind::tcp_socket, "127.0.0.1", device.port(), LineDialect::csv_line);
  profile.timeout_ms = 2000;  // roomy: a loaded machine must not cut the megabyte's passage in two
  TcpSocketConnector connector(profile);
  ASSERT_TRUE(connector.connect().ok());
  device.accept();
  std::thread sender([&] { device.send(std::string(1 << 20, '9') + "\n180.5,201.5\n"); });
  int reads = 0;
  ConnectorResult<SampleBatch> next = SampleBatch{};
  while (reads < 20 && next.ok() && next->empty()) {
    next = connector.read({});
    ++reads;
  }
  sender.join();
  ASSERT_TRUE(next.ok()) << next.error().text();
  ASSERT_EQ(next->size(), 2u);
  EXPECT_DOUBLE_EQ((*next)[1].value, 201.5);
  EXPECT_LE(reads, 2);
}

// A streaming device sends faster than the session reads: a read takes every complete line that
// is there and reports the newest reading, so nothing waits in the socket to be read late.
TEST(TcpSocketConnector, AReadTakesEveryWaitingLineAndReportsTheNewestReading) {
  LoopbackTcpDevice device;
  TcpSocketConnector connector(network_profile(ConnectorKind::tcp_socket, "127.0.0.1", device.port(),
                                               LineDialect::csv_line));
  ASSERT_TRUE(connector.connect().ok());
  device.accept();

  device.send("1,10\n2,20\n3,30\n# status\n4,4");
  auto newest = connector.read({});
  ASSERT_TRUE(newest.ok()) << newest.error().text();
  ASSERT_EQ(newest->size(), 2u);
  EXPECT_DOUBLE_EQ((*newest)[0].value, 3);  // the status line after it hides no reading
  EXPECT_EQ(connector.last_raw(), "3,30");
  EXPECT_EQ((*newest)[0].sequence_number, 0u);

  auto cut = connector.read({});  // only the unfinished "4,4" is left
  ASSERT_TRUE(cut.ok());
  EXPECT_TRUE(cut->empty());
  device.send("0\n5,50\n");
  auto next = connector.read({});
  ASSERT_TRUE(next.ok());
  ASSERT_EQ(next->size(), 2u);
  EXPECT_DOUBLE_EQ((*next)[0].value, 5);
  EXPECT_EQ((*next)[0].sequence_number, 1u);
}

TEST(TcpSocketConnector, AcceptsOnlyLiteralAddresses) {
  LoopbackTcpDevice device;
  for (std::string host : {"localhost", "roaster.local"}) {
    TcpSocketConnector connector(network_profile(ConnectorKind::tcp_socket, host, 4000, LineDialect::csv_line));
    auto result = connector.connect();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), (ConnectorError{K::config, "bad host " + host + ":4000"}));
  }
  TcpSocketConnector v4(network_profile(ConnectorKind::tcp_socket, "127.0.0.1", device.port(), LineDialect::csv_line));
  EXPECT_TRUE(v4.connect().ok());

  // Nothing listens on the IPv6 loopback at this port: the address parses and the system refuses.
  TcpSocketConnector v6(network_profile(ConnectorKind::tcp_socket, "[::1]", device.port(), LineDialect::csv_line));
  auto refused = v6.connect();
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().kind, K::config);
  EXPECT_EQ(refused.error().message.rfind("[::1]:" + std::to_string(device.port()) + ": ", 0), 0u)
      << refused.error().message;
}

class UdpSender {
 public:
  explicit UdpSender(const char* from) : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, from, &addr.sin_addr);
    ::bind(socket_.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  void send(std::uint16_t port, std::string_view text) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(socket_.fd(), text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

 private:
  Socket socket_;
};

std::uint16_t free_udp_port() {
  Socket probe(::socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(probe.fd(), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

TEST(UdpConnector, OneDatagramIsOneLine) {
  const auto port = free_udp_port();
  UdpConnector connector(network_profile(ConnectorKind::udp, "", port, LineDialect::tc4_ascii));
  EXPECT_EQ(connector.describe().transport, "udp");
  auto before = connector.read({});
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error(), (ConnectorError{K::disconnected, "udp socket gone"}));
  ASSERT_TRUE(connector.connect().ok());

  auto quiet = connector.read({});
  ASSERT_TRUE(quiet.ok());
  EXPECT_TRUE(quiet->empty());

  UdpSender sender("127.0.0.1");
  sender.send(port, "20,190,210\r\n");
  auto batch = connector.read({});
  ASSERT_TRUE(batch.ok()) << batch.error().text();
  ASSERT_EQ(batch->size(), 3u);
  EXPECT_EQ((*batch)[0].device_id, "udp:" + std::to_string(port));
  EXPECT_EQ((*batch)[0].connector_type, "udp");
  EXPECT_EQ(connector.last_raw(), "20,190,210");

  sender.send(port, "20,190,210\n21,191,211\n");  // two lines in one datagram: one text, no reading
  auto two = connector.read({});
  ASSERT_TRUE(two.ok());
  EXPECT_TRUE(two->empty());

  sender.send(port, std::string("\xff") + ",1,2,3");
  auto lossy = connector.read({});
  ASSERT_TRUE(lossy.ok());
  EXPECT_EQ(connector.last_raw(), "\xEF\xBF\xBD,1,2,3");

  sender.send(port, "1,2,3" + std::string(3000 - 5, ' ') + "9");  // cut to 2048 bytes: the 9 is lost
  auto cut = connector.read({});
  ASSERT_TRUE(cut.ok());
  ASSERT_EQ(cut->size(), 3u);
  EXPECT_EQ((*cut)[0].sequence_number, 1u);

  UdpConnector second(network_profile(ConnectorKind::udp, "", port, LineDialect::tc4_ascii));
  auto busy = second.connect();
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.error().kind, K::busy_port);
  EXPECT_EQ(busy.error().message.rfind("0.0.0.0:" + std::to_string(port) + ": ", 0), 0u);
}

TEST(UdpConnector, AReadTakesEveryQueuedDatagramAndReportsTheNewestReading) {
  const auto port = free_udp_port();
  UdpConnector connector(network_profile(ConnectorKind::udp, "127.0.0.1", port, LineDialect::csv_line));
  ASSERT_TRUE(connector.connect().ok());
  UdpSender device("127.0.0.1");
  for (const char* line : {"1,10", "2,20", "3,30"}) device.send(port, line);
  device.send(port, "# status");
  auto newest = connector.read({});
  ASSERT_TRUE(newest.ok()) << newest.error().text();
  ASSERT_EQ(newest->size(), 2u);
  EXPECT_DOUBLE_EQ((*newest)[0].value, 3);
  auto nothing_left = connector.read({});
  ASSERT_TRUE(nothing_left.ok());
  EXPECT_TRUE(nothing_left->empty());
}

// The device is known by the port it sends to: its address plays no part, whatever host the
// profile names.
TEST(UdpConnector, AcceptsDatagramsFromAnySender) {
  const auto port = free_udp_port();
  UdpConnector connector(network_profile(ConnectorKind::udp, "127.0.0.1", port, LineDialect::csv_line));
  ASSERT_TRUE(connector.connect().ok());
  UdpSender device_on_the_network("127.0.0.2");
  device_on_the_network.send(port, "201.5");
  auto batch = connector.read({});
  ASSERT_TRUE(batch.ok());
  ASSERT_EQ(batch->size(), 1u);
  EXPECT_DOUBLE_EQ((*batch)[0].value, 201.5);
  EXPECT_EQ((*batch)[0].device_id, "udp:" + std::to_string(port));
}

}  // namespace
}  // namespace quillmor::hardware::connectors
