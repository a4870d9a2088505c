/*
 * Checks address parsing, sender comparison and connecting with a time limit. Only numeric
 * addresses parse, so no name lookup is involved. The connect test uses a loopback listener of its
 * own to produce first a refusal and then a success.
 */
#include "hardware/connectors/net/net_socket.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>

namespace quillmor::hardware {
namespace {

using namespace std::chrono_literals;

TEST(SocketAddress, OnlyLiteralAddressesParse) {
  struct Case {
    const char* text;
    bool parses;
    int family;
  };
  // IPv6 needs brackets to set the port apart, and its zone must be a number. Short forms such as
  // 127.1 and ports above 65535 are turned down.
  const Case cases[] = {
      {"127.0.0.1:502", true, AF_INET},
      {"[::1]:502", true, AF_INET6},
      {"[fe80::1%2]:502", true, AF_INET6},
      {"localhost:502", false, 0},
      {"roaster.local:502", false, 0},
      {"127.0.0.1", false, 0},
      {"127.0.0.1:70000", false, 0},
      {"127.1:502", false, 0},
      {"::1:502", false, 0},
      {"[::1]502", false, 0},
      {"[fe80::1%eth0]:502", false, 0},
      {":502", false, 0},
  };
  for (const auto& c : cases) {
    auto address = parse_socket_address(c.text);
    EXPECT_EQ(address.has_value(), c.parses) << c.text;
    // The family is compared only after a successful parse; the 0 in the other rows is a filler.
    if (address) EXPECT_EQ(address->family(), c.family) << c.text;
  }
}

TEST(SocketAddress, SenderMatchesItsHost) {
  auto loopback = parse_host_address("127.0.0.1");
  ASSERT_TRUE(loopback);
  auto other = parse_host_address("127.0.0.2");
  ASSERT_TRUE(other);
  auto mapped = parse_host_address("::ffff:127.0.0.1");
  ASSERT_TRUE(mapped);
  EXPECT_TRUE(same_host(loopback->storage, *loopback));
  EXPECT_FALSE(same_host(other->storage, *loopback));
  // An IPv4 sender can show up in IPv6-mapped form on a dual-stack socket, so both forms must
  // count as one host.
  EXPECT_TRUE(same_host(mapped->storage, *loopback));
  EXPECT_TRUE(parse_host_address("[::1]"));
  EXPECT_FALSE(parse_host_address("localhost"));
}

TEST(ConnectWithTimeout, ConnectsOrReportsTheError) {
  Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the system picks a free one, and getsockname reads it back.
  ASSERT_EQ(::bind(listener.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string where = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  // Bound but not listening: refused.
  Socket out;
  EXPECT_EQ(connect_with_timeout(*parse_socket_address(where), 200ms, out), ECONNREFUSED);
  ASSERT_EQ(::listen(listener.fd(), 1), 0);
  // The system completes the handshake from the listen queue, so no accept call is needed.
  EXPECT_EQ(connect_with_timeout(*parse_socket_address(where), 200ms, out), 0);
  EXPECT_TRUE(out.is_open());
}

}  // namespace
}  // namespace quillmor::hardware
