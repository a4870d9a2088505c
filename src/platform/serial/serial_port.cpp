/*
 * Opens a serial character device and gives byte reads and writes on it, each after a poll limited
 * by the port's timeout. While the device is being set up a PendingDescriptor holds the
 * descriptor, so an early return closes it; once the steps that can fail are done, the descriptor
 * passes to a SerialPort, which closes it in the end. The port is guarded by the terminal's
 * exclusive mode, when asked for, and by a flock that is exclusive or shared. Failures come back
 * as SerialError values.
 */
#include "platform/serial/serial_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/serial/serial_line_speed.hpp"

namespace quillmor::hardware {
namespace {

// Reads errno while the return value is being built, before PendingDescriptor's destructor makes
// calls that could overwrite it.
SerialError last_error() { return serial_error_from_errno(errno); }

// Closes a descriptor that is still being set up. The exclusive claim is released only once this
// open holds the lock: a second open that lost the race must not lift the first owner's claim.
class PendingDescriptor {
 public:
  explicit PendingDescriptor(int fd) : fd_(fd) {}
  PendingDescriptor(const PendingDescriptor&) = delete;
  PendingDescriptor& operator=(const PendingDescriptor&) = delete;
  ~PendingDescriptor() {
    if (fd_ < 0) return;
    if (claimed_) ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  int get() const { return fd_; }
  void mark_claimed() { claimed_ = true; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
  bool claimed_ = false;
};

// Works on flags read back from the device, so each case also clears the bits that belong to the
// other choices.
void apply_line_settings(termios& tio, const SerialPortSettings& settings) {
  switch (settings.parity) {
    case SerialParity::none:
      tio.c_cflag &= ~(PARENB | PARODD);
      tio.c_iflag &= ~INPCK;
      tio.c_iflag |= IGNPAR;
      break;
    case SerialParity::odd:
      tio.c_cflag |= PARENB | PARODD;
      tio.c_iflag |= INPCK;
      tio.c_iflag &= ~IGNPAR;
      break;
    case SerialParity::even:
      tio.c_cflag |= PARENB;
      tio.c_cflag &= ~PARODD;
      tio.c_iflag |= INPCK;
      tio.c_iflag &= ~IGNPAR;
      break;
  }
  switch (settings.flow_control) {
    case SerialFlowControl::none:
      tio.c_iflag &= ~(IXON | IXOFF);
      tio.c_cflag &= ~CRTSCTS;
      break;
    case SerialFlowControl::software:
      tio.c_iflag |= IXON | IXOFF;
      tio.c_cflag &= ~CRTSCTS;
      break;
    case SerialFlowControl::hardware:
      tio.c_iflag &= ~(IXON | IXOFF);
      tio.c_cflag |= CRTSCTS;
      break;
  }
  // The CS values are codes of one multi-bit field, so the old code must go before the new one is
  // OR-ed in. A count other than 5, 6 or 7 gives 8 bits.
  tio.c_cflag &= ~CSIZE;
  switch (settings.data_bits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  if (settings.stop_bits == SerialStopBits::two) {
    tio.c_cflag |= CSTOPB;
  } else {
    tio.c_cflag &= ~CSTOPB;
  }
}

// A negative timeout would make poll wait for ever, so it becomes 0, an immediate check. Values
// too large for an int are capped: 3000000000 becomes 2147483647.
int poll_timeout_ms(std::chrono::milliseconds timeout) {
  auto ms = timeout.count();
  if (ms < 0) return 0;
  if (ms > INT_MAX) return INT_MAX;
  return static_cast<int>(ms);
}

}  // namespace

SerialPort::SerialPort(int fd, std::string path, std::chrono::milliseconds timeout, bool exclusive,
                       std::uint32_t baud_rate)
    : fd_(fd), path_(std::move(path)), timeout_(timeout), exclusive_(exclusive), baud_rate_(baud_rate) {}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      timeout_(other.timeout_),
      exclusive_(other.exclusive_),
      baud_rate_(other.baud_rate_) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  // Without this check a self-move would close the port's own descriptor.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    timeout_ = other.timeout_;
    exclusive_ = other.exclusive_;
    baud_rate_ = other.baud_rate_;
  }
  return *this;
}

SerialPort::~SerialPort() { close(); }

void SerialPort::close() noexcept {
  // A port that was moved from or already closed holds -1 and is left alone. The claim is lifted
  // first because the ioctl needs an open descriptor.
  if (fd_ < 0) return;
  if (exclusive_) ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

SerialStatus SerialPort::wait_ready(Direction direction) const {
  const short wanted = direction == Direction::in ? POLLIN : POLLOUT;
  pollfd pfd{fd_, wanted, 0};
  int n = ::poll(&pfd, 1, poll_timeout_ms(timeout_));
  if (n < 0) return last_error();
  if (n == 0) return SerialError::timed_out("Operation timed out");
  // Ready means the wanted event and nothing else: POLLIN together with POLLHUP is a broken pipe,
  // and POLLERR without POLLHUP or POLLNVAL is a plain I/O error.
  if (pfd.revents == wanted) return {};
  if (pfd.revents & (POLLHUP | POLLNVAL)) return SerialError{SerialErrorKind::os, "Broken pipe", EPIPE};
  return SerialError{SerialErrorKind::os, "I/O error", 0};
}

SerialResult<std::size_t> SerialPort::read(std::span<char> buffer) {
  if (auto ready = wait_ready(Direction::in); !ready) return ready.error();
  ssize_t n = ::read(fd_, buffer.data(), buffer.size());
  if (n < 0) return last_error();
  return static_cast<std::size_t>(n);
}

SerialResult<std::size_t> SerialPort::write(std::span<const char> bytes) {
  if (auto ready = wait_ready(Direction::out); !ready) return ready.error();
  ssize_t n = ::write(fd_, bytes.data(), bytes.size());
  if (n < 0) return last_error();
  return static_cast<std::size_t>(n);
}

SerialStatus SerialPort::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = write(std::span<const char>(bytes.data(), bytes.size()));
    if (!written) {
      if (written.error().kind == SerialErrorKind::os && written.error().errnum == EINTR) continue;
      return written.error();
    }
    if (*written == 0) return SerialError{SerialErrorKind::os, "failed to write whole buffer", 0};
    // After a short write only the rest goes round again: 4 of 10 bytes taken leaves 6, and the
    // next pass waits with a full timeout of its own.
    bytes.remove_prefix(*written);
  }
  return {};
}

SerialStatus SerialPort::flush() {
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  // The deadline is looked at only after an interruption; it does not cut short a tcdrain that is
  // still waiting.
  while (::tcdrain(fd_) != 0) {
    if (errno != EINTR) return SerialError{SerialErrorKind::os, "flush failed", 0};
    if (std::chrono::steady_clock::now() > deadline) {
      return SerialError::timed_out("timeout for retrying flush reached");
    }
  }
  return {};
}

SerialResult<SerialPort> SerialPort::try_clone() const {
  // The copy shares the open file description and so the flock, which lasts until the last
  // descriptor is closed. The timeout is copied, so set_timeout on one handle leaves the other
  // alone.
  int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return last_error();
  return SerialPort(copy, path_, timeout_, exclusive_, baud_rate_);
}

SerialResult<SerialPort> open_serial_port(const SerialPortSettings& settings) {
  // c_str would end at the first NUL, and open would then take the shortened path.
  if (settings.path.find('\0') != std::string::npos) return serial_error_from_errno(EINVAL);
  // O_NONBLOCK keeps the open from waiting for a carrier; it is cleared further down, once CLOCAL
  // is set.
  int raw = ::open(settings.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) return last_error();
  PendingDescriptor fd(raw);

  // The path comes from a profile: a regular file or a pipe given by mistake must never receive
  // a poll command, so anything but a character device stops here.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_error();
  if (!S_ISCHR(st.st_mode)) return SerialError{SerialErrorKind::invalid_input, "Not a character device", ENOTTY};

  if (settings.exclusive && ioctl(fd.get(), TIOCEXCL) != 0) return last_error();

  if (::flock(fd.get(), (settings.exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return SerialError{SerialErrorKind::no_device,
                         settings.exclusive ? "Unable to acquire exclusive lock on serial port"
                                            : "Unable to acquire shared lock on serial port",
                         EWOULDBLOCK};
    }
    return last_error();
  }
  if (settings.exclusive) fd.mark_claimed();

  termios tio{};
  if (::tcgetattr(fd.get(), &tio) != 0) return last_error();
  tio.c_cflag |= CREAD | CLOCAL;
  ::cfmakeraw(&tio);
  if (::tcsetattr(fd.get(), TCSANOW, &tio) != 0) return last_error();
  // tcsetattr succeeds when any one of the changes was made, so the flags are read back and
  // compared.
  termios applied{};
  if (::tcgetattr(fd.get(), &applied) != 0) return last_error();
  if (applied.c_iflag != tio.c_iflag || applied.c_oflag != tio.c_oflag || applied.c_cflag != tio.c_cflag ||
      applied.c_lflag != tio.c_lflag) {
    return SerialError{SerialErrorKind::unknown, "Settings did not apply correctly", 0};
  }

  if (settings.baud_rate != 0 && ::tcflush(fd.get(), TCIOFLUSH) != 0) return last_error();

  if (::fcntl(fd.get(), F_SETFL, 0) != 0) return last_error();

  if (::tcgetattr(fd.get(), &tio) != 0) return last_error();
  apply_line_settings(tio, settings);
  if (::tcsetattr(fd.get(), TCSANOW, &tio) != 0) return last_error();
  // The speed comes after the line settings because set_serial_line_speed reads the current flags
  // and replaces only the speed in them.
  if (settings.baud_rate != 0) {
    if (int err = platform::set_serial_line_speed(fd.get(), settings.baud_rate); err != 0) {
      return serial_error_from_errno(err);
    }
  }

  SerialPort port(fd.release(), settings.path, settings.timeout, settings.exclusive, settings.baud_rate);
  if (settings.baud_rate != 0 && settings.dtr_on_open) {
    int dtr = TIOCM_DTR;
    // The result is not checked, so a device that cannot switch DTR still opens.
    ioctl(port.native_handle(), *settings.dtr_on_open ? TIOCMBIS : TIOCMBIC, &dtr);
  }
  return port;
}

}  // namespace quillmor::hardware
