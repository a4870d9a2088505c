#pragma once

#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quillmor::hardware {

// An owned socket descriptor, closed when dropped.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // A second handle on the same socket; errno on failure.
  std::optional<Socket> duplicate(int& errnum) const;

 private:
  int fd_ = -1;
};

// A numeric socket address.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family() const { return storage.ss_family; }
};

// "a.b.c.d:port" or "[ipv6]:port" (the IPv6 address may carry a "%" zone number). Host names are
// not resolved: a profile names its device by address.
std::optional<SocketAddress> parse_socket_address(std::string_view text);
// A host text alone: a dotted IPv4 address, or an IPv6 address with or without brackets.
std::optional<SocketAddress> parse_host_address(std::string_view host);
// Whether a datagram's sender is that host (an IPv4 sender seen as an IPv4-mapped IPv6 one too).
bool same_host(const sockaddr_storage& sender, const SocketAddress& host);

// Connects a stream socket within `timeout`. 0 and the socket, or the error number (ETIMEDOUT
// when the time ran out). The socket is left blocking.
int connect_with_timeout(const SocketAddress& address, std::chrono::milliseconds timeout, Socket& out);

// SO_RCVTIMEO / SO_SNDTIMEO; failures are the caller's to ignore.
bool set_receive_timeout(int fd, std::chrono::milliseconds timeout);
bool set_send_timeout(int fd, std::chrono::milliseconds timeout);

// Reads exactly `buffer.size()` bytes, repeating interrupted receives. 0, the error number, or -1
// when the peer closed the connection first.
int receive_exact(int fd, std::span<std::uint8_t> buffer);
// Sends everything, repeating interrupted sends. 0 or the error number.
int send_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace quillmor::hardware
