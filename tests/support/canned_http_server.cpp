/*
 * Answers HTTP requests on the loopback address from one background thread, one connection at a
 * time. The constructor opens the listener before it starts the thread, and the destructor stops
 * the thread before it closes the sockets. The canned response, the silent flag and the request
 * log are shared with the test's thread under one mutex, so a test can change the answer between
 * requests.
 */
#include "support/canned_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quillmor::testing {
namespace {

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

CannedHttpServer::CannedHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below for url().
  addr.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0) {
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

CannedHttpServer::~CannedHttpServer() {
  stop_ = true;
  // The thread uses the listener and adds to held_, so it must have ended before they are closed.
  thread_.join();
  for (int fd : held_) ::close(fd);
  ::close(listener_);
}

void CannedHttpServer::respond(int status, std::string body, std::string content_type) {
  std::lock_guard lock(mutex_);
  status_ = status;
  body_ = std::move(body);
  content_type_ = std::move(content_type);
  // Ends the silence for later requests; connections already held stay unanswered.
  silent_ = false;
}

void CannedHttpServer::go_silent() {
  std::lock_guard lock(mutex_);
  silent_ = true;
}

std::string CannedHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> CannedHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void CannedHttpServer::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms limit lets the loop notice stop_ even when no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers; a request body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd c{fd, POLLIN, 0};
      if (::poll(&c, 1, 50) <= 0) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    std::lock_guard lock(mutex_);
    // "GET /a HTTP/1.1\r\nHost: x\r\n\r\n" is kept as "GET /a HTTP/1.1".
    requests_.push_back(request.substr(0, request.find("\r\n")));
    if (silent_) {
      // Left open on purpose: closing it would end the client's wait early.
      held_.push_back(fd);
      continue;
    }
    const std::string response = "HTTP/1.1 " + std::to_string(status_) + " " + reason_phrase(status_) +
                                 "\r\nContent-Type: " + content_type_ + "\r\nContent-Length: " +
                                 std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    std::string_view rest = response;
    while (!rest.empty()) {
      // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a SIGPIPE
      // that would end the test program.
      const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
  }
}

}  // namespace quillmor::testing
