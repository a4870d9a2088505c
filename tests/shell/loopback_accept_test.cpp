// The loopback host's accept loop in this process: it waits after a failed accept instead of
// retrying at once, it bounds the connections open at once, and connections without the token
// never keep the token holder out.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "lib/app.hpp"
#include "shell/loopback_host.hpp"

namespace quillmor::shell {
namespace {

using namespace std::chrono_literals;

// A plain client socket connected to the host (the kernel completes the connection from its
// backlog, whether or not the host has accepted it yet).
int connect_client(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

void send_request(int fd, const std::string& line = "GET /") {
  const std::string request = line + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
}

// What the host answered so far on this client, without waiting.
std::string received(int fd) {
  char buffer[4096];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Runs the host until the client has an answer (or a generous limit passes).
std::string answer_of(boost::asio::io_context& io, int fd) {
  for (int i = 0; i < 400; ++i) {
    io.run_one_for(25ms);
    if (auto text = received(fd); !text.empty()) return text;
  }
  return {};
}

class LoopbackAccept : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.listen(0));
    io_.poll();
  }
  void TearDown() override {
    for (int fd : clients_) ::close(fd);
  }
  int client() { return clients_.emplace_back(connect_client(host_.port())); }

  boost::asio::io_context io_;
  std::shared_ptr<App> app_ = std::make_shared<App>();
  LoopbackHost host_{app_, io_};
  std::vector<int> clients_;
};

TEST_F(LoopbackAccept, WaitsAfterAFailedAcceptAndRecovers) {
  const int waiting = client();
  send_request(waiting);

  // Use up every descriptor the process may have, so the host cannot accept the connection.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  for (int fd; (fd = ::dup(waiting)) >= 0;) filler.push_back(fd);

  // Each failed accept is followed by a wait, not by another attempt at once: polling the loop
  // again and again finds nothing to run while the wait lasts.
  std::size_t handlers = 0;
  for (int i = 0; i < 200; ++i) handlers += io_.poll();
  EXPECT_LT(handlers, 10u);

  for (int fd : filler) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_NE(answer_of(io_, waiting).find("403"), std::string::npos) << "the connection was never served";
}

TEST_F(LoopbackAccept, BoundsTheConnectionsOpenAtOnce) {
  // Kept-alive connections of the token holder (no page is served here: each answer is a 404).
  const std::string with_token = "GET /x?token=" + host_.token();
  for (std::size_t i = 0; i < kMaxOpenConnections; ++i) {
    const int fd = client();
    send_request(fd, with_token);
    ASSERT_NE(answer_of(io_, fd).find("404"), std::string::npos) << "connection " << i;
  }
  // One more waits in the backlog while all those stay open ...
  const int extra = client();
  send_request(extra, with_token);
  io_.run_for(300ms);
  EXPECT_EQ(received(extra), "");
  // ... and is served as soon as one of them closes.
  ::close(clients_.front());
  clients_.erase(clients_.begin());
  EXPECT_NE(answer_of(io_, extra).find("404"), std::string::npos);
}

// True once the host has closed its end (what was answered before is read on the way).
bool closed_by_host(boost::asio::io_context& io, int fd) {
  char buffer[4096];
  for (int i = 0; i < 400; ++i) {
    io.run_one_for(25ms);
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return true;
  }
  return false;
}

TEST_F(LoopbackAccept, ARefusedConnectionIsClosedAndTokenlessOnesNeverKeepTheTokenHolderOut) {
  // A request without the token is answered 403, and its connection ends there.
  const int refused = client();
  send_request(refused);
  EXPECT_NE(answer_of(io_, refused).find("403"), std::string::npos);
  EXPECT_TRUE(closed_by_host(io_, refused));
  // So is a keep-alive connection that showed the token once and then comes without it.
  const int later = client();
  send_request(later, "GET /x?token=" + host_.token());
  EXPECT_NE(answer_of(io_, later).find("404"), std::string::npos);
  send_request(later);
  EXPECT_NE(answer_of(io_, later).find("403"), std::string::npos);
  EXPECT_TRUE(closed_by_host(io_, later));

  // More silent connections than the host may hold at once, none with the token ...
  for (std::size_t i = 0; i < kMaxOpenConnections + 40; ++i) {
    client();
    io_.poll();
  }
  // ... and the token holder still gets in.
  const int holder = client();
  send_request(holder, "GET /x?token=" + host_.token());
  EXPECT_NE(answer_of(io_, holder).find("404"), std::string::npos);
}

TEST_F(LoopbackAccept, AHeadAnswerStatesTheLengthAndCarriesNoBody) {
  host_.set_asset_lookup([](std::string_view, bool) {
    return std::optional<ServedAsset>(ServedAsset{"text/html", "<p>page</p>", false});
  });
  const int fd = client();
  send_request(fd, "HEAD /?token=" + host_.token());
  std::string head = answer_of(io_, fd);
  // Whatever else arrives belongs to the next answer, so nothing may follow the header.
  for (int i = 0; i < 20; ++i) {
    io_.poll();
    head += received(fd);
  }
  ASSERT_NE(head.find("200 OK"), std::string::npos) << head;
  EXPECT_NE(head.find("Content-Length: 11"), std::string::npos) << head;
  EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;
  // The connection carries the next answer, whole.
  send_request(fd, "GET /?token=" + host_.token());
  const std::string get = answer_of(io_, fd);
  EXPECT_TRUE(get.starts_with("HTTP/1.1 200 OK")) << get;
  EXPECT_TRUE(get.ends_with("<p>page</p>")) << get;
}

}  // namespace
}  // namespace quillmor::shell
