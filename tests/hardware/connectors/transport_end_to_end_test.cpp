// The real program streams roast ticks from each line and register transport over its socket, and
// takes up again after the device goes away and comes back.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "hardware/connectors/net/net_socket.hpp"
#include "support/headless_app.hpp"
#include "support/modbus_peer.hpp"
#include "support/pty_pair.hpp"
#include "support/temp_dir.hpp"

namespace quillmor {
namespace {

using namespace std::chrono_literals;
using hardware::Socket;
using nlohmann::json;
using testing::HeadlessApp;
using testing::IpcClient;

// The id doubles as the channel's name and has to match what the line parser or register list
// gives: "ch1" for TC4, "col0" for CSV, "bt" for Modbus. The metric decides which tick field
// carries it, btC or etC. Slope 1 and offset 0 leave values as the device sent them, so tests can
// compare them directly.
json channel(const char* id, const char* metric) {
  return {{"channelId", id}, {"channelName", id},   {"metric", metric}, {"calibrationOffset", 0.0},
          {"calibrationSlope", 1.0}, {"probeType", "k"}};
}

// Fast polling and quick reconnection, so that a test sees a loss and a recovery within seconds.
json base_profile(const char* connector, json channels) {
  // The recovery tests need reconnection to go on with maxAttempts at 0, so that value must not
  // switch it off.
  return {{"id", std::string("user:") + connector},
          {"connector", connector},
          {"readIntervalMs", 100},
          {"timeoutMs", 200},
          {"reconnect", {{"enabled", true}, {"baseDelayMs", 50}, {"maxDelayMs", 200}, {"maxAttempts", 0}}},
          {"channels", std::move(channels)}};
}

// Waits for a tick whose bean and environment temperatures are the given ones.
bool tick_with(IpcClient& ipc, double bt, double et, std::chrono::milliseconds within) {
  // The deadline is only looked at between waits, so the call can overrun `within` by up to one
  // 500 ms wait. Ticks with other values are passed over, which lets a test ignore readings still
  // under way from before a change of device.
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    auto tick = ipc.wait_event("roast:tick", 500ms);
    if (!tick) continue;
    const auto& p = tick->payload;
    // The type checks come first because get<double>() throws on a null temperature. The 0.01
    // tolerance absorbs rounding from scaled registers, such as 1955 * 0.1.
    if (p["btC"].is_number() && p["etC"].is_number() && std::abs(p["btC"].get<double>() - bt) < 0.01 &&
        std::abs(p["etC"].get<double>() - et) < 0.01) {
      return true;
    }
  }
  return false;
}

// Waits for a status event with the given state and passes over the others, so states on the way
// to the wanted one do no harm.
bool status_seen(IpcClient& ipc, const std::string& state, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    auto status = ipc.wait_event("hardware:status", 500ms);
    if (status && status->payload["state"] == state) return true;
  }
  return false;
}

// A device path that keeps its name while the device behind it is replaced, as a re-plugged
// adapter keeps its by-id name.
class StableDeviceLink {
 public:
  explicit StableDeviceLink(const std::string& target) : link_(dir_.path() / "ttyROASTER") { point_to(target); }
  void point_to(const std::string& target) {
    // remove() does not throw when the name is missing, so the constructor can use this too, while
    // create_symlink() would throw if the old link still stood. For a moment between the two calls
    // the path does not exist.
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(target, link_);
  }
  std::string path() const { return link_.string(); }

 private:
  // Must stay ahead of link_, which is built from this directory's path in the initialiser list.
  testing::TempDir dir_;
  std::filesystem::path link_;
};

// A TC4 board on a pseudo-terminal answering every READ with one line.
class Tc4Board {
 public:
  // The thread starts in the constructor body, after every member is ready, since it uses pty_,
  // line_ and stop_ at once.
  explicit Tc4Board(std::string line) : line_(std::move(line)) {
    thread_ = std::thread([this] {
      std::string pending;
      while (!stop_) {
        pending += pty_.read(20ms, true);
        // One read may bring several commands or only part of one: each finished line is handled,
        // and an unfinished tail stays in `pending` for the next read.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
          // Compares everything before the line feed, so "READ" matches but "READ\r" or "READY"
          // would not.
          if (pending.compare(0, end, "READ") == 0) pty_.write(line_);
          pending.erase(0, end + 1);
        }
      }
    });
  }
  // Joining here, before the members go, keeps the thread from using a destroyed pty_. The
  // terminal then goes away with the board, which is how the test unplugs it.
  ~Tc4Board() {
    stop_ = true;
    thread_.join();
  }
  const std::string& path() const { return pty_.device_path(); }

 private:
  testing::PtyPair pty_;
  std::string line_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The second board sends other values than the first, so the last tick check can only pass on
// readings made after the reconnection.
TEST(TransportEndToEnd, Tc4BoardOnASerialLine) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  auto board = std::make_unique<Tc4Board>("24.5,201.5,180.25,0,0\r\n");
  StableDeviceLink link(board->path());

  // The TC4 line starts with the ambient temperature: of "24.5,201.5,180.25,0,0", 24.5 is ambient,
  // 201.5 is ch1 and 180.25 is ch2.
  auto profile = base_profile("usb_serial", {channel("ch1", "bt"), channel("ch2", "et")});
  profile["serial"] = {{"port", link.path()}, {"baudRate", 115200}, {"dialect", "tc4_ascii"}};
  auto started = ipc.call("hardware_start", {{"profile", profile}});
  ASSERT_TRUE(started.ok) << started.value;
  EXPECT_TRUE(tick_with(ipc, 201.5, 180.25, 5s));

  board.reset();  // unplugged
  EXPECT_TRUE(status_seen(ipc, "disconnected", 5s));
  board = std::make_unique<Tc4Board>("24.5,210,185,0,0\r\n");
  // The new board has its own pseudo-terminal, whose path may differ, so the link is moved while
  // the profile keeps the same port name.
  link.point_to(board->path());
  EXPECT_TRUE(tick_with(ipc, 210, 185, 8s));
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

json register_json(const char* id, const char* space, int address, const char* type, double scale) {
  return {{"channelId", id}, {"channelName", id}, {"space", space}, {"address", address},
          {"regType", type}, {"scale", scale},    {"offset", 0.0}};
}

json modbus_profile(const char* connector) {
  auto profile = base_profile(connector, {channel("bt", "bt"), channel("et", "et")});
  profile["modbus"] = {{"tcpHost", "127.0.0.1"},
                       {"tcpPort", 502},
                       {"slaveId", 1},
                       {"byteOrder", "big_endian"},
                       {"wordOrder", "high_first"},
                       {"registers",
                        {register_json("bt", "holding", 0, "uint16", 0.1), register_json("et", "input", 2, "float32", 1.0)}}};
  return profile;
}

// Only the high word of the float is given and the low word is zero, which is enough for whole
// values like these: 0x43480000 has exponent 2^7 and fraction 1.5625, and 128 * 1.5625 = 200.0.
void load_registers(testing::ModbusPeer& peer, std::uint16_t bt_tenths, std::uint16_t et_high) {
  peer.set_holding(0, bt_tenths);
  peer.set_input(2, et_high);
  peer.set_input(3, 0);
}

TEST(TransportEndToEnd, ModbusTcpServerOnLoopback) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  auto peer = std::make_unique<testing::ModbusTcpPeer>();
  const auto port = peer->port();
  load_registers(*peer, 1955, 0x4348);  // 195.5 and 200.0

  auto profile = modbus_profile("modbus_tcp");
  profile["modbus"]["tcpPort"] = port;
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", profile}}).ok);
  EXPECT_TRUE(tick_with(ipc, 195.5, 200.0, 5s));

  peer.reset();
  EXPECT_TRUE(status_seen(ipc, "disconnected", 5s));
  // The profile still names the first peer's port, so the new peer has to listen on that same one.
  peer = std::make_unique<testing::ModbusTcpPeer>(port);
  // The program may reconnect before these registers are set. A tick with other values from that
  // gap is simply passed over by tick_with.
  load_registers(*peer, 2001, 0x434D);  // 200.1 and 205.0
  EXPECT_TRUE(tick_with(ipc, 200.1, 205.0, 8s));
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

TEST(TransportEndToEnd, ModbusRtuUnitOnASerialLine) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  auto peer = std::make_unique<testing::ModbusRtuPeer>();
  load_registers(*peer, 1955, 0x4348);
  StableDeviceLink link(peer->device_path());

  auto profile = modbus_profile("modbus_rtu");
  profile["serial"] = {{"port", link.path()}, {"baudRate", 9600}};
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", profile}}).ok);
  EXPECT_TRUE(tick_with(ipc, 195.5, 200.0, 5s));

  peer.reset();
  EXPECT_TRUE(status_seen(ipc, "disconnected", 5s));
  peer = std::make_unique<testing::ModbusRtuPeer>();
  load_registers(*peer, 2001, 0x434D);
  // The link moves only after the registers are loaded, so the program cannot reach the new unit
  // before it has its values.
  link.point_to(peer->device_path());
  EXPECT_TRUE(tick_with(ipc, 200.1, 205.0, 8s));
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

// A controller that streams one CSV line every `period` to whoever connects; the line may change
// with each one sent (its count from 0).
class StreamingTcpController {
 public:
  using LineOf = std::function<std::string(std::uint64_t)>;
  StreamingTcpController(std::uint16_t port, std::string line)
      : StreamingTcpController(port, [line](std::uint64_t) { return line; }, 50ms) {}
  // Port 0 lets the system pick a free port; a restarted controller passes the earlier number to
  // come back at the same address.
  StreamingTcpController(std::uint16_t port, LineOf line_of, std::chrono::milliseconds period)
      : line_of_(std::move(line_of)), period_(period) {
    listener_ = Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Address reuse lets a new controller bind the port while connections of the previous one
    // linger in TIME_WAIT.
    int yes = 1;
    ::setsockopt(listener_.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Throws before the thread exists, so there is nothing to join on this path.
    if (::bind(listener_.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
    // Reads back the port actually bound, which is the only way to learn it when 0 was asked for.
    socklen_t len = sizeof addr;
    ::getsockname(listener_.fd(), reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_.fd(), 4);
    // On Linux accept() honours the receive time-out, so the loop gets back to stop_ even when no
    // client ever connects.
    hardware::set_receive_timeout(listener_.fd(), 50ms);
    thread_ = std::thread([this] {
      // One client is served at a time, and another is accepted only after a send to the current
      // one fails. Being local to the thread, the socket goes away when the thread ends, before
      // the destructor returns.
      Socket client;
      while (!stop_) {
        if (!client.is_open()) {
          int fd = ::accept(listener_.fd(), nullptr, nullptr);
          if (fd >= 0) client = Socket(fd);
          continue;
        }
        const std::string line = line_of_(sent_.load());
        // Without MSG_NOSIGNAL, writing to a connection the program has closed would raise SIGPIPE
        // and end the whole test process.
        if (::send(client.fd(), line.data(), line.size(), MSG_NOSIGNAL) < 0) {
          client = Socket();
          continue;
        }
        // Counted only after a successful send, so a line that failed keeps its number for the
        // next client.
        sent_ += 1;
        std::this_thread::sleep_for(period_);
      }
    });
  }
  ~StreamingTcpController() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  std::uint64_t sent() const { return sent_; }

 private:
  Socket listener_;
  LineOf line_of_;
  std::chrono::milliseconds period_;
  // Atomic because the test thread reads it through sent() while the controller thread is
  // streaming.
  std::atomic<std::uint64_t> sent_{0};
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(TransportEndToEnd, TcpLineStream) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  auto controller = std::make_unique<StreamingTcpController>(0, "199.5;182\r\n");
  const auto port = controller->port();

  auto profile = base_profile("tcp_socket", {channel("col0", "bt"), channel("col1", "et")});
  profile["network"] = {{"host", "127.0.0.1"}, {"port", port}, {"streamDialect", "csv_line"}};
  // The delimiter is taken from the serial section even for a TCP stream. With ";" the line
  // "199.5;182" splits into col0 and col1.
  profile["serial"] = {{"csvDelimiter", ";"}};
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", profile}}).ok);
  EXPECT_TRUE(tick_with(ipc, 199.5, 182, 5s));

  controller.reset();
  EXPECT_TRUE(status_seen(ipc, "disconnected", 5s));
  controller = std::make_unique<StreamingTcpController>(port, "205;190\r\n");
  EXPECT_TRUE(tick_with(ipc, 205, 190, 8s));
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

// A controller streaming ten lines a second to a session that reads once a second: each read
// takes the newest line, so the readings stay current instead of falling further behind.
TEST(TransportEndToEnd, ATcpStreamFasterThanTheReadPeriodStaysCurrent) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  // Bean temperature 100 plus the line's count: how far behind a reading is shows in its value.
  StreamingTcpController controller(
      0, [](std::uint64_t n) { return std::to_string(100 + n) + ";182\r\n"; }, 100ms);

  auto profile = base_profile("tcp_socket", {channel("col0", "bt"), channel("col1", "et")});
  profile["readIntervalMs"] = 1000;
  profile["network"] = {{"host", "127.0.0.1"}, {"port", controller.port()}, {"streamDialect", "csv_line"}};
  profile["serial"] = {{"csvDelimiter", ";"}};
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", profile}}).ok);

  // Eight reads: one line per read would be about seventy lines (seven seconds) behind by now.
  int batches = 0;
  // Overwritten by each batch, so the check at the end judges the lag after the eighth read, when
  // a growing backlog would show most.
  double lag_lines = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (batches < 8 && std::chrono::steady_clock::now() < deadline) {
    auto samples = ipc.wait_event("hardware:samples", 2s);
    if (!samples) continue;
    for (const auto& sample : samples->payload) {
      if (sample["channelId"] != "col0") continue;
      lag_lines = static_cast<double>(controller.sent()) - (sample["value"].get<double>() - 100);
      batches += 1;
    }
  }
  // Also catches a run that hit the deadline with too few batches to say anything about lag.
  ASSERT_EQ(batches, 8);
  EXPECT_LT(lag_lines, 20) << "the reading is more than two seconds old";
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

TEST(TransportEndToEnd, UdpDatagrams) {
  HeadlessApp app;
  IpcClient ipc(app.port(), app.token());
  // A port that is free now; the program binds it on all interfaces.
  std::uint16_t port = 0;
  {
    // The zeroed address means any interface and any free port. The inner scope ends the probe
    // before the program needs to bind that port itself.
    Socket probe(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::bind(probe.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(probe.fd(), reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  auto profile = base_profile("udp", {channel("ch1", "bt"), channel("ch2", "et")});
  profile["network"] = {{"host", "127.0.0.1"}, {"port", port}, {"streamDialect", "tc4_ascii"}};
  ASSERT_TRUE(ipc.call("hardware_start", {{"profile", profile}}).ok);
  // Datagrams sent before the program has bound its port would be lost, so sending starts only
  // once it reports being connected.
  ASSERT_TRUE(status_seen(ipc, "connected", 5s));

  Socket device(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto send_for = [&](const std::string& line, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      ::sendto(device.fd(), line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(50ms);
    }
  };
  std::thread sender([&] { send_for("24,188.5,171,0,0", 1500ms); });
  // An EXPECT, not an ASSERT: leaving the test here with the sender still joinable would terminate
  // the process.
  EXPECT_TRUE(tick_with(ipc, 188.5, 171, 5s));
  sender.join();
  ipc.pump(500ms);  // the device falls silent: no reading, no error
  // Drops events queued during the first burst and the silence, so the next wait looks at fresh
  // ticks. No second hardware_start is made, so the same session must pick up the new values.
  ipc.events().clear();
  sender = std::thread([&] { send_for("24,192,176,0,0", 1500ms); });
  EXPECT_TRUE(tick_with(ipc, 192, 176, 5s));
  sender.join();
  ASSERT_TRUE(ipc.call("hardware_stop").ok);
}

}  // namespace
}  // namespace quillmor
