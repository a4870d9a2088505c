/*
 * Turns numeric address text into socket addresses and gives blocking stream sockets a bounded
 * connect, time-outs and whole-buffer transfers. Parsing goes from the outer form (brackets, port)
 * to the IPv4 or IPv6 helper, which fills the storage that the connect call later passes to the
 * kernel. The connect switches the socket to blocking at its end, so later receives and sends wait
 * up to the limits set through the two time-out setters. The transfer functions take a plain
 * descriptor, so ownership stays with the caller's Socket.
 */
#include "hardware/connectors/net/net_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>

namespace quillmor::hardware {
namespace {

// Digits only: from_chars takes no sign or space for an unsigned value, and the end check refuses
// trailing text such as "80a". Five characters still allow "65536", hence the range check; "0" is
// accepted.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<SocketAddress> ipv4(std::string_view host, std::uint16_t port) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  std::string text(host);
  SocketAddress address;
  auto* sin = reinterpret_cast<sockaddr_in*>(&address.storage);
  if (inet_pton(AF_INET, text.c_str(), &sin->sin_addr) != 1) return std::nullopt;
  sin->sin_family = AF_INET;
  sin->sin_port = htons(port);
  address.length = sizeof(sockaddr_in);
  return address;
}

std::optional<SocketAddress> ipv6(std::string_view host, std::uint16_t port) {
  // The zone must be a number: "fe80::1%2" gives scope id 2, while an interface name such as
  // "%eth0" is refused, as is a bare "%". Without a zone the scope id stays 0.
  std::uint32_t zone = 0;
  if (auto percent = host.find('%'); percent != std::string_view::npos) {
    std::string_view zone_text = host.substr(percent + 1);
    auto [end, ec] = std::from_chars(zone_text.data(), zone_text.data() + zone_text.size(), zone);
    if (zone_text.empty() || ec != std::errc{} || end != zone_text.data() + zone_text.size()) return std::nullopt;
    host = host.substr(0, percent);
  }
  std::string text(host);
  SocketAddress address;
  auto* sin6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  if (inet_pton(AF_INET6, text.c_str(), &sin6->sin6_addr) != 1) return std::nullopt;
  sin6->sin6_family = AF_INET6;
  sin6->sin6_port = htons(port);
  sin6->sin6_scope_id = zone;
  address.length = sizeof(sockaddr_in6);
  return address;
}

int poll_ms(std::chrono::milliseconds timeout) {
  auto ms = timeout.count();
  // poll takes a negative time-out as "wait for ever", so a negative duration becomes 0; a huge
  // one is capped rather than wrapped by the cast.
  if (ms < 0) return 0;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// 1500 ms becomes 1 s and 500000 µs. Zero stays zero, which the socket time-out options read as no
// limit at all.
timeval to_timeval(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return tv;
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this check a self-move would close the descriptor it is meant to keep. The exchange
  // leaves -1 behind, so just one object closes it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<Socket> Socket::duplicate(int& errnum) const {
  // Plain dup would drop the close-on-exec flag. Both descriptors share one open socket, so the
  // connection lasts until both are closed.
  int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    errnum = errno;
    return std::nullopt;
  }
  return Socket(copy);
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    // For "[::1]:5000" the bracket closes at index 4: the port is read from index 6 and the host
    // is the three characters from index 1.
    auto close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    auto port = parse_port(text.substr(close + 2));
    if (!port) return std::nullopt;
    return ipv6(text.substr(1, close - 1), *port);
  }
  // An IPv6 address without brackets ends up here too and is refused, as its host part is no
  // dotted IPv4 address.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto port = parse_port(text.substr(colon + 1));
  if (!port) return std::nullopt;
  return ipv4(text.substr(0, colon), *port);
}

std::optional<SocketAddress> parse_host_address(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return ipv6(host.substr(1, host.size() - 2), 0);
  if (auto v4 = ipv4(host, 0)) return v4;
  return ipv6(host, 0);
}

bool same_host(const sockaddr_storage& sender, const SocketAddress& host) {
  in6_addr sender6{};
  in6_addr host6{};
  auto as_v6 = [](const sockaddr_storage& s, in6_addr& out) {
    if (s.ss_family == AF_INET6) {
      out = reinterpret_cast<const sockaddr_in6*>(&s)->sin6_addr;
      return true;
    }
    if (s.ss_family == AF_INET) {
      // ::ffff:a.b.c.d
      std::memset(&out, 0, sizeof out);
      out.s6_addr[10] = 0xFF;
      out.s6_addr[11] = 0xFF;
      std::memcpy(&out.s6_addr[12], &reinterpret_cast<const sockaddr_in*>(&s)->sin_addr, 4);
      return true;
    }
    return false;
  };
  if (!as_v6(sender, sender6) || !as_v6(host.storage, host6)) return false;
  return std::memcmp(&sender6, &host6, sizeof sender6) == 0;
}

int connect_with_timeout(const SocketAddress& address, std::chrono::milliseconds timeout, Socket& out) {
  // Non-blocking from the start, so that connect returns at once and the wait is poll's, under our
  // own time limit.
  Socket socket(::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.is_open()) return errno;
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
    if (errno != EINPROGRESS) return errno;
    // A fixed deadline keeps interrupted polls from stretching the wait: each round polls for what
    // is left. Under one millisecond left rounds down to 0 and counts as timed out.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ETIMEDOUT;
      pollfd pfd{socket.fd(), POLLOUT, 0};
      int n = ::poll(&pfd, 1, poll_ms(left));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return ETIMEDOUT;
      break;
    }
    // A socket turns writable when the connect fails as well, so the outcome has to be fetched
    // from SO_ERROR.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    if (err != 0) return err;
  }
  int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  // Handed over only on full success; on each earlier return the local Socket closes the
  // descriptor and `out` is untouched.
  out = std::move(socket);
  return 0;
}

bool set_receive_timeout(int fd, std::chrono::milliseconds timeout) {
  timeval tv = to_timeval(timeout);
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool set_send_timeout(int fd, std::chrono::milliseconds timeout) {
  timeval tv = to_timeval(timeout);
  return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

// A stream may deliver the bytes in pieces, so the loop gathers them. With a receive time-out set,
// the limit applies to each recv, not to the whole buffer, and an error part way leaves the first
// bytes already consumed from the stream.
int receive_exact(int fd, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = ::recv(fd, buffer.data() + done, buffer.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int send_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE; otherwise SIGPIPE would by default
    // end the process. A send may also take only part of the bytes, hence the offset.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace quillmor::hardware
