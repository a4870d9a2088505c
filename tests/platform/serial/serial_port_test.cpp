/*
 * Opens ports on pseudo-terminals, with the far end held by a PtyPair, and checks the bytes that
 * cross, the termios state the kernel reports and the errors returned. Further tests cover
 * exclusive access, cloning, the mapping from errno to error kind, and port listing. A port holds
 * its claim on the device until it is destroyed, so the scopes in these tests decide when a device
 * becomes free again.
 */
#include "platform/serial/serial_port.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/pty_pair.hpp"

namespace quillmor::hardware {
namespace {

using namespace std::chrono_literals;
using testing::PtyPair;

SerialPortSettings pty_settings(const PtyPair& pty, std::uint32_t baud = 0) {
  SerialPortSettings s;
  s.path = pty.device_path();
  s.baud_rate = baud;
  s.timeout = 100ms;
  return s;
}

// Does a single read of at most 64 bytes. A failure comes back as text, so a mismatch in the
// caller's comparison prints the reason.
std::string read_some(SerialPort& port) {
  char buf[64];
  auto n = port.read(buf);
  if (!n) return "error: " + n.error().message;
  return std::string(buf, *n);
}

TEST(SerialPort, OpensAPtyRawAndCarriesBytesBothWays) {
  PtyPair pty;
  auto port = open_serial_port(pty_settings(pty, 115200));
  ASSERT_TRUE(port.ok()) << port.error().message;

  ASSERT_TRUE(port->write_all("READ\n").ok());
  ASSERT_TRUE(port->flush().ok());
  EXPECT_EQ(pty.read(500ms, true), "READ\n");  // raw: no CR added, nothing echoed

  // Input translation of CR to NL would change the \r here, so getting the same bytes back shows
  // that it is off.
  pty.write("1,2,3\r\n");
  EXPECT_EQ(read_some(*port), "1,2,3\r\n");

  // The attributes are read back through the port's own descriptor, so these checks see what the
  // kernel holds and not what was asked for.
  termios tio{};
  ASSERT_EQ(tcgetattr(port->native_handle(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
}

TEST(SerialPort, AppliesLineSettings) {
  PtyPair pty;
  auto settings = pty_settings(pty);
  settings.data_bits = 7;
  settings.parity = SerialParity::odd;
  settings.stop_bits = SerialStopBits::two;
  settings.flow_control = SerialFlowControl::software;
  auto port = open_serial_port(settings);
  ASSERT_TRUE(port.ok()) << port.error().message;
  termios tio{};
  ASSERT_EQ(tcgetattr(port->native_handle(), &tio), 0);
  // A pseudo-terminal always reports 8 bits without parity; what it keeps shows the settings took.
  EXPECT_TRUE(tio.c_iflag & INPCK);
  // INPCK turns input parity checking on, while IGNPAR would silently drop the bytes that fail it.
  EXPECT_FALSE(tio.c_iflag & IGNPAR);
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_TRUE(tio.c_iflag & IXON);
  EXPECT_TRUE(tio.c_iflag & IXOFF);
}

TEST(SerialPort, SecondExclusiveOpenIsRefusedUntilTheFirstCloses) {
  PtyPair pty;
  {
    // The inner block limits the life of first; its destructor at the closing brace is what frees
    // the device for the last open.
    auto first = open_serial_port(pty_settings(pty));
    ASSERT_TRUE(first.ok()) << first.error().message;
    auto second = open_serial_port(pty_settings(pty));
    ASSERT_FALSE(second.ok());
    // The kind is the same whichever way the open is refused, since EBUSY also maps to no_device.
    EXPECT_EQ(second.error().kind, SerialErrorKind::no_device);
    // Without privileges the kernel refuses the open itself (busy); as root the lock refuses it.
    if (geteuid() == 0) EXPECT_EQ(second.error().message, "Unable to acquire exclusive lock on serial port");
    // The loser must not have lifted the owner's claim.
    auto third = open_serial_port(pty_settings(pty));
    EXPECT_FALSE(third.ok());
  }
  auto again = open_serial_port(pty_settings(pty));
  EXPECT_TRUE(again.ok()) << again.error().message;
}

TEST(SerialPort, RefusesPathsThatAreNoSerialDevice) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  auto dir = std::filesystem::temp_directory_path() / ("serial-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "ttyFAKE";
  { std::ofstream(file) << "keep"; }
  auto fifo = dir / "fifo";
  // Nothing opens the other end of this FIFO, so an open that waited for a peer would hang the
  // test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    SerialErrorKind kind;
    int errnum;
  };
  // The explicit length 11 counts 8 characters, the NUL and "S0". Without it the string would end
  // at the NUL and name the real device /dev/tty. The last two cases expect invalid_input for
  // ENOTTY although serial_error_from_errno maps that number to unknown, so the open has to choose
  // this kind itself.
  const Case cases[] = {
      {(dir / "missing").string(), SerialErrorKind::os, ENOENT},
      {std::string("/dev/tty\0S0", 11), SerialErrorKind::unknown, EINVAL},
      {file.string(), SerialErrorKind::invalid_input, ENOTTY},
      {fifo.string(), SerialErrorKind::invalid_input, ENOTTY},
  };
  for (const auto& c : cases) {
    SerialPortSettings s;
    s.path = c.path;
    s.baud_rate = 9600;
    auto port = open_serial_port(s);
    ASSERT_FALSE(port.ok()) << c.path;
    EXPECT_EQ(port.error().kind, c.kind) << c.path;
    EXPECT_EQ(port.error().errnum, c.errnum) << c.path;
  }
  // The refused open must not have truncated or written to the ordinary file.
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "keep");
  std::filesystem::remove_all(dir);
}

TEST(SerialPort, ReadTimesOutAndReportsAnUnpluggedDevice) {
  PtyPair pty;
  auto settings = pty_settings(pty);
  settings.timeout = 50ms;
  auto port = open_serial_port(settings);
  ASSERT_TRUE(port.ok()) << port.error().message;
  char buf[16];
  auto started = std::chrono::steady_clock::now();
  auto quiet = port->read(buf);
  ASSERT_FALSE(quiet.ok());
  EXPECT_EQ(quiet.error().message, "Operation timed out");
  EXPECT_EQ(quiet.error().errnum, ETIMEDOUT);
  // The limit lies 5 ms below the 50 ms timeout, which leaves room for timer granularity while
  // still catching a read that returns at once.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 45ms);

  // Once the far end is gone, a read has to fail with EPIPE, so a caller can tell a lost device
  // from a quiet one, which gives ETIMEDOUT.
  pty.hang_up();
  auto gone = port->read(buf);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message, "Broken pipe");
  EXPECT_EQ(gone.error().errnum, EPIPE);
}

TEST(SerialPort, CloneIsAnIndependentHandleOnTheSameDevice) {
  PtyPair pty;
  auto port = open_serial_port(pty_settings(pty));
  ASSERT_TRUE(port.ok());
  auto clone = port->try_clone();
  ASSERT_TRUE(clone.ok()) << clone.error().message;
  // Different descriptors are what let either handle be closed without closing the other. The
  // write after the clone is dropped relies on this.
  EXPECT_NE(clone->native_handle(), port->native_handle());
  EXPECT_EQ(clone->path(), port->path());
  EXPECT_EQ(clone->timeout(), port->timeout());
  pty.write("x");
  EXPECT_EQ(read_some(*clone), "x");
  { auto dropped = std::move(*clone); }
  ASSERT_TRUE(port->write_all("y").ok());
  EXPECT_EQ(pty.read(200ms), "y");
}

TEST(SerialError, ErrorNumbersMapToKinds) {
  struct Case {
    int errnum;
    SerialErrorKind kind;
  };
  // EBUSY is the one number here that becomes no_device. EPERM and EACCES land in different kinds,
  // unknown and os, although both concern permission.
  const Case cases[] = {
      {ENOENT, SerialErrorKind::os},       {EINTR, SerialErrorKind::os},        {EACCES, SerialErrorKind::os},
      {EBUSY, SerialErrorKind::no_device}, {EAGAIN, SerialErrorKind::os},       {EADDRINUSE, SerialErrorKind::os},
      {EADDRNOTAVAIL, SerialErrorKind::os}, {ECONNABORTED, SerialErrorKind::os}, {ECONNRESET, SerialErrorKind::os},
      {ENOTCONN, SerialErrorKind::os},     {ETIMEDOUT, SerialErrorKind::os},    {ECONNREFUSED, SerialErrorKind::os},
      {EPERM, SerialErrorKind::unknown},   {EINVAL, SerialErrorKind::unknown},  {EIO, SerialErrorKind::unknown},
      {ENXIO, SerialErrorKind::unknown},   {ENODEV, SerialErrorKind::unknown},  {ENOTTY, SerialErrorKind::unknown},
  };
  for (const auto& c : cases) {
    auto e = serial_error_from_errno(c.errnum);
    EXPECT_EQ(e.kind, c.kind) << c.errnum;
    EXPECT_EQ(e.errnum, c.errnum);
    EXPECT_EQ(e.message, std::strerror(c.errnum));
  }
}

TEST(SerialPortListing, ListsWithoutFailingAndOnlyDeviceNodes) {
  // A machine without serial ports gives an empty list, which passes, so this test needs no
  // hardware.
  auto ports = list_serial_ports();
  ASSERT_TRUE(ports.ok()) << ports.error().message;
  for (const auto& p : *ports) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(p.path.rfind("/dev/", 0), 0u) << p.path;
    EXPECT_EQ(p.path.find("/dev/pts/"), std::string::npos) << p.path;
  }
}

}  // namespace
}  // namespace quillmor::hardware
