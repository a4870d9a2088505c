#include "hardware/connectors/serial_line/usb_serial.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "support/pty_pair.hpp"

namespace quillmor::hardware::connectors {
namespace {

using namespace std::chrono_literals;
using K = ConnectorErrorKind;
using testing::PtyPair;

HardwareProfile serial_profile(const std::string& port, LineDialect dialect = LineDialect::tc4_ascii) {
  HardwareProfile p = default_hardware_profile();
  p.id = "user:7";
  p.connector = ConnectorKind::usb_serial;
  p.timeout_ms = 100;  // below the floor: 200 ms
  p.serial.port = port;
  p.serial.dialect = dialect;
  ChannelMap bt;
  bt.channel_id = "ch1";
  ChannelMap et;
  et.channel_id = "ch2";
  p.channels = {bt, et};
  return p;
}

// A TC4-style board: answers every "READ" with the next scripted line.
class ScriptedTc4Device {
 public:
  ScriptedTc4Device(const PtyPair& pty, std::vector<std::string> answers) : pty_(pty), answers_(std::move(answers)) {
    thread_ = std::thread([this] {
      std::size_t next = 0;
      std::string pending;
      while (!stop_ && next < answers_.size()) {
        pending += pty_.read(20ms, true);
        auto end = pending.find('\n');
        if (end == std::string::npos) continue;
        std::string command = pending.substr(0, end);
        pending.erase(0, end + 1);
        commands_.push_back(command);
        if (command == "READ") pty_.write(answers_[next++]);
      }
    });
  }
  ~ScriptedTc4Device() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> commands() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return commands_;
  }

 private:
  const PtyPair& pty_;
  std::vector<std::string> answers_;
  std::vector<std::string> commands_;
  std::atomic<bool> stop_{false};
  std::thread thread_{};
};

TEST(UsbSerialConnector, PollsATc4BoardAndReadsItsLines) {
  PtyPair pty;
  UsbSerialConnector connector(serial_profile(pty.device_path()));
  EXPECT_EQ(connector.kind(), ConnectorKind::usb_serial);
  auto info = connector.describe();
  EXPECT_EQ(info.transport, "usb_serial");
  EXPECT_EQ(info.channels, (std::vector<std::string>{"ch1", "ch2"}));
  EXPECT_TRUE(info.supports_discovery);
  EXPECT_TRUE(info.uses_serial_port);
  EXPECT_FALSE(connector.last_raw());

  ASSERT_TRUE(connector.connect().ok());
  // Nothing is written at connect: the first bytes are the first poll.
  EXPECT_EQ(pty.read(50ms), "");
  ScriptedTc4Device device(pty, {"25.1,180.5,200.2,0,0\r\n", "# status ok\r\n", "26,181,201\r\n"});

  auto first = connector.read({});
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_EQ(first->size(), 5u);
  EXPECT_EQ((*first)[0].channel_id, "ambient");
  EXPECT_EQ((*first)[1].channel_id, "ch1");
  EXPECT_DOUBLE_EQ((*first)[1].value, 180.5);
  for (const auto& s : *first) {
    EXPECT_EQ(s.device_id, pty.device_path());
    EXPECT_EQ(s.connector_type, "usb_serial");
    EXPECT_EQ(s.machine_profile, "user:7");
    EXPECT_EQ(s.sequence_number, 0u);
  }
  EXPECT_EQ(connector.last_raw(), "25.1,180.5,200.2,0,0");

  auto status = connector.read({});  // a line that is no reading: empty, and the counter stays
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(status->empty());
  EXPECT_EQ(connector.last_raw(), "# status ok");

  auto third = connector.read({});
  ASSERT_TRUE(third.ok());
  ASSERT_EQ(third->size(), 3u);
  EXPECT_EQ((*third)[0].sequence_number, 1u);
  EXPECT_EQ(device.commands(), (std::vector<std::string>{"READ", "READ", "READ"}));
}

// A board that answers a poll with a comment and an echo before its reading, or too late for the
// read that polled: each read reports the reading that answered its own poll, never an older one.
TEST(UsbSerialConnector, APollReportsTheNewestReadingReceivedSinceItWasSent) {
  PtyPair pty;
  UsbSerialConnector connector(serial_profile(pty.device_path()));
  ASSERT_TRUE(connector.connect().ok());
  ScriptedTc4Device device(pty, {"# TC4 ready\r\nREAD\r\n20,190,210\r\n", "", "22,192,212\r\n"});

  auto first = connector.read({});
  ASSERT_TRUE(first.ok()) << first.error().text();
  ASSERT_EQ(first->size(), 3u);
  EXPECT_DOUBLE_EQ((*first)[1].value, 190);
  EXPECT_EQ(connector.last_raw(), "20,190,210");

  auto unanswered = connector.read({});
  ASSERT_TRUE(unanswered.ok());
  EXPECT_TRUE(unanswered->empty());
  pty.write("21,191,211\r\n");  // the answer to that poll, after its read gave up
  auto third = connector.read({});
  ASSERT_TRUE(third.ok()) << third.error().text();
  ASSERT_EQ(third->size(), 3u);
  EXPECT_DOUBLE_EQ((*third)[1].value, 192);
  EXPECT_EQ(device.commands(), (std::vector<std::string>{"READ", "READ", "READ"}));
}

// A TC4-style board that answers the n-th "READ" with the pieces `answer(n)` gives, each after its
// pause; counts the pieces it has sent.
class LateTc4Board {
 public:
  using Pieces = std::vector<std::pair<std::chrono::milliseconds, std::string>>;
  LateTc4Board(const PtyPair& pty, std::function<Pieces(int)> answer)
      : thread_([this, &pty, answer = std::move(answer)] {
          std::string pending;
          for (int polls = 0; !stop_;) {
            pending += pty.read(20ms, true);
            const auto end = pending.find('\n');
            if (end == std::string::npos) continue;
            pending.erase(0, end + 1);
            for (const auto& [pause, piece] : answer(polls++)) {
              std::this_thread::sleep_for(pause);
              pty.write(piece);
              ++pieces_sent_;
            }
          }
        }) {}
  ~LateTc4Board() {
    stop_ = true;
    thread_.join();
  }
  // Waits for the state a read needs, not for a time.
  void wait_for_pieces(int count) const {
    while (pieces_sent_.load() < count) std::this_thread::sleep_for(5ms);
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> pieces_sent_{0};
  std::thread thread_;
};

// A slow board answers every poll after the read time-out: the late answer to the last poll is
// the newest reading there is, and is reported rather than thrown away at the next poll.
TEST(UsbSerialConnector, ALateAnswerToTheLastPollIsReportedWhenNoFresherOneComes) {
  PtyPair pty;
  UsbSerialConnector connector(serial_profile(pty.device_path()));
  ASSERT_TRUE(connector.connect().ok());
  LateTc4Board board(pty, [](int poll) {
    return LateTc4Board::Pieces{{350ms, std::to_string(20 + poll) + "," + std::to_string(190 + poll) + ",210\r\n"}};
  });
  auto first = connector.read({});
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_TRUE(first->empty());
  for (int poll = 1; poll <= 2; ++poll) {
    board.wait_for_pieces(poll);
    auto late = connector.read({});
    ASSERT_TRUE(late.ok()) << late.error().text();
    ASSERT_EQ(late->size(), 3u) << poll;
    EXPECT_DOUBLE_EQ((*late)[1].value, 190 + poll - 1) << poll;
  }
}

// A board writes its answer in two pieces with a pause longer than the read time-out: the read
// that gave up keeps the begun line, and a later read completes it instead of dropping it.
TEST(UsbSerialConnector, AnAnswerCutByAPauseIsCompletedByALaterRead) {
  PtyPair pty;
  UsbSerialConnector connector(serial_profile(pty.device_path()));
  ASSERT_TRUE(connector.connect().ok());
  LateTc4Board board(pty, [](int poll) {
    if (poll == 0) return LateTc4Board::Pieces{{20ms, "25.1,18"}, {300ms, "0.5,200.2,0,0\r\n"}};
    return LateTc4Board::Pieces{};  // later polls go unanswered
  });
  auto cut = connector.read({});
  ASSERT_TRUE(cut.ok()) << cut.error().text();
  EXPECT_TRUE(cut->empty());
  board.wait_for_pieces(2);
  auto whole = connector.read({});
  ASSERT_TRUE(whole.ok()) << whole.error().text();
  ASSERT_EQ(whole->size(), 5u);
  EXPECT_DOUBLE_EQ((*whole)[0].value, 25.1);
  EXPECT_DOUBLE_EQ((*whole)[1].value, 180.5);
  EXPECT_DOUBLE_EQ((*whole)[2].value, 200.2);
}

TEST(UsbSerialConnector, KeepsALineThatATimeoutCutAndSurvivesQuietSpells) {
  PtyPair pty;
  UsbSerialConnector connector(serial_profile(pty.device_path(), LineDialect::csv_line));
  ASSERT_TRUE(connector.connect().ok());

  auto quiet = connector.read({});  // nothing for a whole time-out: no error
  ASSERT_TRUE(quiet.ok());
  EXPECT_TRUE(quiet->empty());

  pty.write("180.5,20");
  auto cut = connector.read({});
  ASSERT_TRUE(cut.ok());
  EXPECT_TRUE(cut->empty());
  pty.write("1.5\n");
  auto whole = connector.read({});
  ASSERT_TRUE(whole.ok()) << whole.error().text();
  ASSERT_EQ(whole->size(), 2u);
  EXPECT_EQ((*whole)[1].channel_id, "col1");
  EXPECT_DOUBLE_EQ((*whole)[1].value, 201.5);  // not 1.5
  // A CSV logger is never polled.
  EXPECT_EQ(pty.read(20ms), "");
}

TEST(UsbSerialConnector, AStreamingLoggerIsReadUpToItsNewestLine) {
  PtyPair pty;
  UsbSerialConnector connector(serial_profile(pty.device_path(), LineDialect::csv_line));
  ASSERT_TRUE(connector.connect().ok());
  pty.write("180,201\n181,202\n182,203\n# ok\n183,2");
  auto newest = connector.read({});
  ASSERT_TRUE(newest.ok()) << newest.error().text();
  ASSERT_EQ(newest->size(), 2u);
  EXPECT_DOUBLE_EQ((*newest)[0].value, 182);
  pty.write("04\n");
  auto next = connector.read({});
  ASSERT_TRUE(next.ok());
  ASSERT_EQ(next->size(), 2u);
  EXPECT_DOUBLE_EQ((*next)[1].value, 204);
}

// A wrong baud rate or a noisy adapter gives exactly this: a megabyte without a line feed, one bad
// line. It is skipped with a warning, and the reading behind it is reported at once rather than a
// bound's worth of it per read.
TEST(UsbSerialConnector, AMegabyteLineIsSkippedAndTheNextReadingFollowsAtOnce) {
  PtyPair pty;
  auto profile = serial_profile(pty.device_path(), LineDialect::csv_line);
  profile.timeout_ms = 2000;  // roomy: a loaded machine must not cut the megabyte's passage in two
  UsbSerialConnector connector(profile);
  ASSERT_TRUE(connector.connect().ok());
  std::thread device([&] {
    pty.write(std::string(1 << 20, '7'));
    pty.write("\n180.5,201.5\n");
  });
  int reads = 0;
  ConnectorResult<SampleBatch> next = SampleBatch{};
  while (reads < 20 && next.ok() && next->empty()) {
    next = connector.read({});
    ++reads;
  }
  device.join();
  ASSERT_TRUE(next.ok()) << next.error().text();
  ASSERT_EQ(next->size(), 2u);
  EXPECT_DOUBLE_EQ((*next)[1].value, 201.5);
  EXPECT_LE(reads, 2);
}

TEST(UsbSerialConnector, ReportsAnUnpluggedAdapterAndBadBytes) {
  PtyPair pty;
  UsbSerialConnector connector(serial_profile(pty.device_path(), LineDialect::csv_line));
  ASSERT_TRUE(connector.connect().ok());
  pty.write("\xff\xfe,1\n");
  auto bad = connector.read({});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), (ConnectorError{K::io, "serial read: stream did not contain valid UTF-8"}));

  pty.hang_up();
  auto gone = connector.read({});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), (ConnectorError{K::disconnected, "serial read: Broken pipe"}));
  connector.disconnect();
  auto after = connector.read({});
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), (ConnectorError{K::disconnected, "serial reader gone"}));
}

TEST(UsbSerialConnector, ConnectFailures) {
  PtyPair pty;
  UsbSerialConnector holder(serial_profile(pty.device_path()));
  ASSERT_TRUE(holder.connect().ok());

  struct Case {
    std::string port;
    K kind;
    std::string message;
  };
  const Case cases[] = {
      {"", K::config, "no serial port selected"},
      {"  \t", K::config, "no serial port selected"},
      {"/dev/quillmor-missing", K::port_not_found, "/dev/quillmor-missing: entity not found"},
      {"/etc/hostname", K::bad_serial_config, "/etc/hostname: Not a character device"},
  };
  for (const auto& c : cases) {
    UsbSerialConnector connector(serial_profile(c.port));
    auto result = connector.connect();
    ASSERT_FALSE(result.ok()) << c.port;
    EXPECT_EQ(result.error(), (ConnectorError{c.kind, c.message}));
  }
  // Held by another connector: a device held busy counts as not found.
  UsbSerialConnector second(serial_profile(pty.device_path()));
  auto busy = second.connect();
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.error().kind, K::port_not_found);
  holder.disconnect();
  EXPECT_TRUE(second.connect().ok());
}

TEST(UsbSerialConnector, DiscoveryListsEveryPortUnfiltered) {
  std::vector<SerialPortInfo> ports(2);
  ports[0].path = "/dev/ttyUSB0";
  ports[0].type = SerialPortType::usb;
  ports[0].vid = 0x1A86;
  ports[0].pid = 0x7523;
  ports[0].product = "USB Serial";
  ports[1].path = "/dev/ttyS0";
  ports[1].type = SerialPortType::pci;
  auto devices = serial_ports_as_devices(ports);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(discovery::device_to_json(devices[0]).dump(),
            R"({"id":"/dev/ttyUSB0","channel":"usb_serial","confidence":"unknown","displayName":"USB Serial",)"
            R"("fingerprintId":null,"raw":{"serialPort":"/dev/ttyUSB0","usbVid":6790,"usbPid":29987,)"
            R"("usbManufacturer":null,"usbProduct":"USB Serial","usbSerialNumber":null,"bleName":null,)"
            R"("bleAddress":null,"tcpHost":null,"tcpPort":null,"phidgetDeviceId":null,"phidgetSerial":null},)"
            R"("suggestedProtocol":"usb_serial"})");
  EXPECT_EQ(devices[1].display_name, "/dev/ttyS0");
  EXPECT_FALSE(devices[1].raw.usb_vid);

  UsbSerialConnector connector(serial_profile(""));
  EXPECT_TRUE(connector.discover().ok());
}

}  // namespace
}  // namespace quillmor::hardware::connectors
