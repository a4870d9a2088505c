/*
 * Exercises the Modbus connector over both its links, TCP and an RTU serial line. Cooperative
 * peers hold register values and answer real requests, which covers scaling, sequence numbers and
 * the rejection of impossible temperatures. Scripted peers send fixed bytes instead, to reach
 * broken, short, late and absent replies. In each case a profile is built, the connector is
 * connected and then read; a read asks for the mapped registers one after another and returns one
 * batch or one error.
 */
#include "hardware/connectors/modbus/modbus.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "hardware/connectors/modbus/modbus_frame.hpp"
#include "support/modbus_peer.hpp"
#include "support/pty_pair.hpp"

namespace quillmor::hardware::connectors {
namespace {

using namespace std::chrono_literals;
using K = ConnectorErrorKind;

// Scale multiplies the decoded register value: a raw 1955 with scale 0.1 reads as 195.5.
ModbusRegister reg(std::string id, RegisterSpace space, std::uint16_t address, RegisterType type, double scale = 1.0) {
  ModbusRegister r;
  r.channel_id = id;
  r.channel_name = id + " name";
  r.space = space;
  r.address = address;
  r.reg_type = type;
  r.scale = scale;
  return r;
}

// Serves both links, but leaves the TCP port or serial device to the caller, since the peers pick
// those at run time.
HardwareProfile modbus_profile(ConnectorKind kind) {
  HardwareProfile p = default_hardware_profile();
  p.id = "user:1";
  p.connector = kind;
  // Well above what a peer on this machine needs, so a loaded machine does not turn answers into
  // time-outs; the tests of the time-out itself measure from the start of the read.
  p.timeout_ms = 1000;
  p.modbus.tcp_host = "127.0.0.1";
  p.modbus.slave_id = 1;
  // The two entries differ in space, width and scale. bt is one holding register, while et is a
  // float over two input registers, 2 and 3.
  p.modbus.registers = {reg("bt", RegisterSpace::holding, 0, RegisterType::uint16, 0.1),
                        reg("et", RegisterSpace::input, 2, RegisterType::float32)};
  return p;
}

// Expects the peer to hold 1955 in holding register 0 and the float 200.0 from input register 2.
// The ASSERT lines need a void function, and a failure there leaves only this helper; the calling
// test runs on.
void expect_readings(ConnectorResult<SampleBatch>& batch, const std::string& type, std::uint64_t seq) {
  ASSERT_TRUE(batch.ok()) << batch.error().text();
  ASSERT_EQ(batch->size(), 2u);
  EXPECT_EQ((*batch)[0].channel_id, "bt");
  EXPECT_EQ((*batch)[0].channel_name, "bt name");
  EXPECT_DOUBLE_EQ((*batch)[0].value, 195.5);
  EXPECT_EQ((*batch)[1].channel_id, "et");
  EXPECT_DOUBLE_EQ((*batch)[1].value, 200.0);
  for (const auto& s : *batch) {
    // The id joins the configured host and the slave id, not the port, and the RTU test expects
    // the same text although no TCP link is in use.
    EXPECT_EQ(s.device_id, "127.0.0.1:1");
    EXPECT_EQ(s.connector_type, type);
    EXPECT_EQ(s.machine_profile, "user:1");
    EXPECT_EQ(s.quality, SampleQuality::ok);
    EXPECT_EQ(s.sequence_number, seq);
  }
}

TEST(ModbusConnector, ReadsRegistersFromAModbusTcpServer) {
  testing::ModbusTcpPeer peer;
  peer.set_holding(0, 1955);
  // A float is stored high word first: 0x4348 followed by 0x0000 is 0x43480000, which is 200.0.
  peer.set_input(2, 0x4348);
  peer.set_input(3, 0x0000);
  auto profile = modbus_profile(ConnectorKind::modbus_tcp);
  profile.modbus.tcp_port = peer.port();
  ModbusConnector connector(profile, true);
  EXPECT_EQ(connector.kind(), ConnectorKind::modbus_tcp);
  EXPECT_EQ(connector.last_raw(), "");

  ASSERT_TRUE(connector.connect().ok());
  auto first = connector.read({});
  expect_readings(first, "modbus_tcp", 0);
  EXPECT_EQ(connector.last_raw(), "2 registers read");
  auto second = connector.read({});
  expect_readings(second, "modbus_tcp", 1);
  // Two reads of two mapped entries make four requests: each entry is asked for separately, and
  // the two registers of et travel in one request.
  EXPECT_EQ(peer.requests(), 4);

  connector.disconnect();
  // A read on a closed link fails without reconnecting by itself, yet it still uses up sequence
  // number 2. That is why the read after the reconnect carries 3. The HTTP connector differs here:
  // its unparsable answers take no number.
  auto down = connector.read({});
  ASSERT_FALSE(down.ok());
  EXPECT_EQ(down.error(), (ConnectorError{K::disconnected, "modbus link down"}));
  // Reconnecting keeps counting.
  ASSERT_TRUE(connector.connect().ok());
  auto third = connector.read({});
  expect_readings(third, "modbus_tcp", 3);
}

TEST(ModbusConnector, ReadsRegistersFromAnRtuUnitOnASerialLine) {
  testing::ModbusRtuPeer peer;
  peer.set_holding(0, 1955);
  // Register 3 is not set in this test. The expected 200.0 needs a zero in the low word, so the
  // peer has to answer zero for it.
  peer.set_input(2, 0x4348);
  auto profile = modbus_profile(ConnectorKind::modbus_rtu);
  profile.serial.port = peer.device_path();
  profile.serial.baud_rate = 9600;
  profile.serial.parity = Parity::even;  // not used: an RTU link is always 8N1
  ModbusConnector connector(profile, false);
  EXPECT_EQ(connector.kind(), ConnectorKind::modbus_rtu);
  auto info = connector.describe();
  EXPECT_EQ(info.transport, "modbus_rtu");
  EXPECT_TRUE(info.uses_serial_port);
  EXPECT_TRUE(info.supports_registers);
  EXPECT_EQ(info.channels, (std::vector<std::string>{"bt", "et"}));

  ASSERT_TRUE(connector.connect().ok());
  auto batch = connector.read({});
  expect_readings(batch, "modbus_rtu", 0);
}

// Ties a channel id to a metric. The metric decides which values are plausible for the register
// with the same id.
ChannelMap role(std::string id, ChannelMetric metric) {
  ChannelMap channel;
  channel.channel_id = std::move(id);
  channel.metric = metric;
  return channel;
}

// What a unit holds when a probe is open or a value was never set (-999, the int16 extremes) is no
// temperature, on either link; a value of another kind keeps its own range.
TEST(ModbusConnector, ImpossibleTemperaturesAreNoReadings) {
  testing::ModbusTcpPeer tcp_peer;
  testing::ModbusRtuPeer rtu_peer;
  for (testing::ModbusPeer* peer : {static_cast<testing::ModbusPeer*>(&tcp_peer), static_cast<testing::ModbusPeer*>(&rtu_peer)}) {
    // Both peers live through both rounds and the profile names both, so this flag alone decides
    // which link is used and which peer the connector talks to.
    const bool tcp = peer == &tcp_peer;
    peer->set_holding(0, 0xC479);  // -999.0 as a float
    peer->set_holding(1, 0xC000);
    // As signed values scaled by 0.1 these two registers would read 3276.7 and -3276.8 degrees.
    peer->set_holding(2, 0x7FFF);
    peer->set_holding(3, 0x8000);
    peer->set_holding(4, 1955);
    peer->set_holding(5, 1500);
    auto profile = modbus_profile(tcp ? ConnectorKind::modbus_tcp : ConnectorKind::modbus_rtu);
    profile.modbus.tcp_port = tcp_peer.port();
    profile.serial.port = rtu_peer.device_path();
    profile.serial.baud_rate = 9600;
    profile.modbus.registers = {reg("bt", RegisterSpace::holding, 0, RegisterType::float32),
                                reg("et", RegisterSpace::holding, 2, RegisterType::int16, 0.1),
                                reg("stack", RegisterSpace::holding, 3, RegisterType::int16, 0.1),
                                reg("drum", RegisterSpace::holding, 4, RegisterType::uint16, 0.1),
                                reg("burner", RegisterSpace::holding, 5, RegisterType::uint16)};
    // The burner's 1500 survives because its metric is power; the limits applied to temperatures
    // do not apply to it.
    profile.channels = {role("bt", ChannelMetric::bt), role("et", ChannelMetric::et),
                        role("stack", ChannelMetric::exhaust), role("drum", ChannelMetric::drum),
                        role("burner", ChannelMetric::power)};
    ModbusConnector connector(profile, tcp);
    ASSERT_TRUE(connector.connect().ok());
    auto batch = connector.read({});
    ASSERT_TRUE(batch.ok()) << batch.error().text();
    std::vector<std::pair<std::string, double>> readings;
    for (const auto& sample : *batch) readings.emplace_back(sample.channel_id, sample.value);
    EXPECT_EQ(readings, (std::vector<std::pair<std::string, double>>{{"drum", 195.5}, {"burner", 1500}}))
        << (tcp ? "tcp" : "rtu");
    // The summary counts the samples that were kept, not the five registers asked for.
    EXPECT_EQ(connector.last_raw(), "2 registers read");

    // The rejection is not remembered: once the unit holds a plausible value again, the next read
    // on the same link brings bt back in its mapped place at the front.
    peer->set_holding(0, 0x4348);  // 200.0
    peer->set_holding(1, 0x0000);
    auto fixed = connector.read({});
    ASSERT_TRUE(fixed.ok()) << fixed.error().text();
    ASSERT_EQ(fixed->size(), 3u);
    EXPECT_EQ(fixed->front().channel_id, "bt");
    EXPECT_DOUBLE_EQ(fixed->front().value, 200.0);
    connector.disconnect();
  }
}

// Covers refusals from three stages: the profile check, the TCP connection and the opening of the
// serial device.
TEST(ModbusConnector, ConnectRefusals) {
  struct Case {
    const char* host;
    bool empty_map;
    ConnectorError expected;
  };
  const Case cases[] = {
      {"127.0.0.1", true, {K::config, "MODBUS register map is empty"}},
      {"localhost", false, {K::config, "bad host localhost:502"}},
      {"plc.local", false, {K::config, "bad host plc.local:502"}},
  };
  for (const auto& c : cases) {
    auto profile = modbus_profile(ConnectorKind::modbus_tcp);
    // The host has to be a numeric address. Even localhost is refused as a configuration error, so
    // no name is looked up while connecting.
    profile.modbus.tcp_host = c.host;
    profile.modbus.tcp_port = 502;
    if (c.empty_map) profile.modbus.registers.clear();
    ModbusConnector connector(profile, true);
    auto result = connector.connect();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.expected);
  }

  // Nobody listening: the system's refusal, an `io` error naming the address.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  auto profile = modbus_profile(ConnectorKind::modbus_tcp);
  // The probe socket is bound but never listens. While it stays open no other program can take the
  // port, so the connection is sure to be refused; it must therefore be closed only after connect
  // has returned.
  profile.modbus.tcp_port = ntohs(addr.sin_port);
  ModbusConnector refused(profile, true);
  auto result = refused.connect();
  ::close(probe);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, K::io);
  // A match at position 0 means the message starts with the address. The system's wording after it
  // is left unchecked.
  EXPECT_EQ(result.error().message.rfind("127.0.0.1:" + std::to_string(profile.modbus.tcp_port) + ": ", 0), 0u);

  // Any serial open failure of an RTU link is a busy port.
  auto rtu = modbus_profile(ConnectorKind::modbus_rtu);
  rtu.serial.port = "/dev/quillmor-no-such-port";
  ModbusConnector missing(rtu, false);
  auto open = missing.connect();
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().kind, K::busy_port);
  // The system's own text is kept here, and the kind is busy_port. This differs from
  // serial_open_error, which turns a missing device into port_not_found with the text "entity not
  // found".
  EXPECT_EQ(open.error().message, "/dev/quillmor-no-such-port: No such file or directory");
}

// A TCP peer that answers each request with scripted bytes (or not at all).
class ScriptedTcpPeer {
 public:
  // Binds to port 0, so the system picks a free port, which is read back and published before the
  // thread starts. Because the socket already listens when the constructor returns, a test can
  // connect at once, even if the thread has not reached accept yet. The script serves a single
  // connection.
  explicit ScriptedTcpPeer(std::vector<std::vector<std::uint8_t>> replies) : replies_(std::move(replies)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 1);
    thread_ = std::thread([this] {
      int client = ::accept(listener_, nullptr, nullptr);
      for (const auto& reply : replies_) {
        std::uint8_t request[12];
        // A request to read registers over TCP is 12 bytes: a 7-byte header, the function code,
        // and two bytes each for address and count. Waiting for all of them keeps one reply
        // matched to one request; anything less means the client has gone.
        if (::recv(client, request, sizeof request, MSG_WAITALL) != 12) break;
        if (!reply.empty()) ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      // Hold the connection until the test is done, unless the script ends in a hang-up.
      if (!replies_.empty() && replies_.back().empty()) {
        // This receive returns once the client closes its side. It runs only when the last reply
        // is empty, so a silent peer looks slow and not disconnected; after a reply with bytes the
        // connection is closed straight away.
        char c;
        ::recv(client, &c, 1, 0);
      }
      ::close(client);
    });
  }
  ~ScriptedTcpPeer() {
    ::shutdown(listener_, SHUT_RDWR);
    // Shutting the listener down wakes an accept that no client has answered. It does not wake a
    // thread that is holding a silent connection: that one ends only when the client closes, so
    // the connector must be disconnected before this object goes.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  std::vector<std::vector<std::uint8_t>> replies_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// The first six bytes are transaction number, protocol and length, where the length counts the
// unit byte and all that follows. A function code of 0x83 is the requested 0x03 with its top bit
// set, which marks an exception, and the next byte is its code. 0x90 has that bit too but does not
// belong to the request, so it is reported as unexpected.
TEST(ModbusConnector, FaultyTcpReplies) {
  struct Case {
    std::vector<std::uint8_t> reply;
    K kind;
    std::string message;
  };
  const Case cases[] = {
      {{0, 1, 0, 0, 0, 3, 1, 0x83, 0x02}, K::modbus_protocol, "exception code 2"},
      {{0, 1, 0, 0, 0, 3, 1, 0x90, 0x01}, K::modbus_protocol, "unexpected function 0x90"},
      // A header that cannot be a reply leaves the stream out of step: a link fault, reconnected.
      {{0, 1, 0, 0, 0, 1, 1}, K::io, "short MBAP length"},
      {{0, 1, 0, 0, 0, 5, 1, 0x03, 0x04, 0x00}, K::io, "modbus tcp body: unexpected end of file"},
      {{0, 1, 0, 0}, K::io, "modbus tcp hdr: unexpected end of file"},
  };
  for (const auto& c : cases) {
    // A script of one non-empty reply closes the connection after sending it. The cut replies
    // therefore end in an end-of-file error at once and do not wait for the time-out: the fourth
    // announces five bytes and delivers four.
    ScriptedTcpPeer peer({c.reply});
    auto profile = modbus_profile(ConnectorKind::modbus_tcp);
    profile.modbus.tcp_port = peer.port();
    ModbusConnector connector(profile, true);
    ASSERT_TRUE(connector.connect().ok());
    auto batch = connector.read({});
    ASSERT_FALSE(batch.ok()) << c.message;
    EXPECT_EQ(batch.error().kind, c.kind) << c.message;
    EXPECT_EQ(batch.error().message, c.message);
    EXPECT_EQ(connector.last_raw(), "");  // a failed read leaves the summary as it was
    connector.disconnect();
  }
}

TEST(ModbusConnector, SilentTcpPeerTimesOutInTheHeader) {
  // The script holds one empty reply: the request is taken in, nothing is sent, and the connection
  // stays open.
  ScriptedTcpPeer peer(std::vector<std::vector<std::uint8_t>>{{}});
  auto profile = modbus_profile(ConnectorKind::modbus_tcp);
  profile.modbus.tcp_port = peer.port();
  ModbusConnector connector(profile, true);
  ASSERT_TRUE(connector.connect().ok());
  auto started = std::chrono::steady_clock::now();
  auto batch = connector.read({});
  ASSERT_FALSE(batch.ok());
  // The profile allows 1000 ms; the 10 ms less absorb timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 990ms);
  EXPECT_EQ(batch.error().kind, K::busy_port);  // the socket's would-block error
  EXPECT_EQ(batch.error().message.rfind("modbus tcp hdr: ", 0), 0u);
  connector.disconnect();
}

// The first reply carries 0x07A3, which is 1955 and gives 195.5. The second, with transaction
// number 2 for the second request, is well formed but carries only 0x4348, half of a float. A
// value that cannot be decoded costs its own channel and leaves the rest of the batch intact.
TEST(ModbusConnector, ShortRegisterReplyIsLeftOutOfTheBatch) {
  // et asks for two registers and gets one: no sample, no error.
  ScriptedTcpPeer peer({{0, 1, 0, 0, 0, 5, 1, 0x03, 0x02, 0x07, 0xA3}, {0, 2, 0, 0, 0, 5, 1, 0x04, 0x02, 0x43, 0x48}});
  auto profile = modbus_profile(ConnectorKind::modbus_tcp);
  profile.modbus.tcp_port = peer.port();
  ModbusConnector connector(profile, true);
  ASSERT_TRUE(connector.connect().ok());
  auto batch = connector.read({});
  ASSERT_TRUE(batch.ok()) << batch.error().text();
  ASSERT_EQ(batch->size(), 1u);
  EXPECT_DOUBLE_EQ((*batch)[0].value, 195.5);
  EXPECT_EQ(connector.last_raw(), "1 registers read");
}

// Appends the checksum low byte first, the order in which RTU frames carry it.
std::vector<std::uint8_t> with_crc(std::vector<std::uint8_t> frame) {
  std::uint16_t crc = modbus_crc16(frame);
  frame.push_back(crc & 0xFF);
  frame.push_back(crc >> 8);
  return frame;
}

// The outcome depends on how much arrives. Nothing or two bytes count as a time-out, with
// different messages, while six or seven bytes are judged as a frame and fail on the checksum. An
// exception is recognised only in a frame whose checksum holds.
TEST(ModbusConnector, RtuRepliesFromAScriptedDevice) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> pieces;  // written with a pause between them
    K kind;
    std::string message;
  };
  // A complete answer to the one-register request: unit 1, function 3, two data bytes and 0x07A3,
  // so the expected reading is 195.5.
  auto whole = with_crc({0x01, 0x03, 0x02, 0x07, 0xA3});
  const Case cases[] = {
      // At 9600 baud the reply trickles in after the first 20 ms: it is still read whole.
      {"slow reply", {{whole.begin(), whole.begin() + 3}, {whole.begin() + 3, whole.end()}}, K::io, ""},
      {"exception", {with_crc({0x01, 0x83, 0x02})}, K::modbus_protocol, "exception code 2"},
      {"bad crc", {{0x01, 0x03, 0x02, 0x07, 0xA3, 0x00, 0x00}}, K::io, "RTU CRC mismatch"},
      {"cut frame", {{0x01, 0x03, 0x02, 0x07, 0xA3, 0x11}}, K::io, "RTU CRC mismatch"},
      {"few bytes", {{0x01, 0x03}}, K::modbus_timeout, "short / no RTU response"},
      {"silent", {}, K::modbus_timeout, "modbus rtu read: Operation timed out"},
  };
  for (const auto& c : cases) {
    testing::PtyPair pty;
    auto profile = modbus_profile(ConnectorKind::modbus_rtu);
    profile.serial.port = pty.device_path();
    profile.modbus.registers = {reg("bt", RegisterSpace::holding, 0, RegisterType::uint16, 0.1)};
    ModbusConnector connector(profile, false);
    ASSERT_TRUE(connector.connect().ok()) << c.name;
    std::thread device([&] {
      // An RTU request is 8 bytes: unit, function, address, count and checksum. Nothing is written
      // before it has arrived, so the reply cannot be mistaken for stale input.
      auto request = pty.read_bytes(8, 2000ms);
      EXPECT_EQ(request.size(), 8u) << c.name;
      for (const auto& piece : c.pieces) {
        // The pause comes before each piece, so the slow reply's first three bytes leave after
        // about 40 ms and the other four after about 80 ms, well inside the 1000 ms allowed.
        std::this_thread::sleep_for(40ms);
        pty.write(std::string(piece.begin(), piece.end()));
      }
    });
    auto batch = connector.read({});
    // The thread uses the pty and the case by reference, so it has to end before an assertion
    // below can leave the scope.
    device.join();
    if (c.message.empty()) {
      ASSERT_TRUE(batch.ok()) << c.name << ": " << batch.error().text();
      ASSERT_EQ(batch->size(), 1u);
      EXPECT_DOUBLE_EQ((*batch)[0].value, 195.5);
    } else {
      ASSERT_FALSE(batch.ok()) << c.name;
      EXPECT_EQ(batch.error().kind, c.kind) << c.name;
      EXPECT_EQ(batch.error().message, c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace quillmor::hardware::connectors
