#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillmor::testing {

// One request as the loopback HTTP server saw it.
struct SeenRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
};

struct CannedResponse {
  int status = 200;
  std::string body;
  std::map<std::string, std::string> headers;
  bool silent = false;  // never answer (the client's time-out must end the wait)
};

// A loopback HTTP/1.1 server on a free port; every request is answered by the handler.
class LoopbackHttpServer {
 public:
  using Handler = std::function<CannedResponse(const SeenRequest&)>;
  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  unsigned short port() const;
  // "http://<host>:<port><path>"; host 127.0.0.1 unless told otherwise.
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
  std::vector<SeenRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A loopback WebSocket server on a free port that keeps its latest client and lets the test speak
// to it frame by frame.
class LoopbackWebSocketServer {
 public:
  LoopbackWebSocketServer();
  ~LoopbackWebSocketServer();
  LoopbackWebSocketServer(const LoopbackWebSocketServer&) = delete;
  LoopbackWebSocketServer& operator=(const LoopbackWebSocketServer&) = delete;

  unsigned short port() const;
  std::string url(const std::string& path = "/") const;
  // Answer upgrade requests with 403 instead of switching protocols.
  void refuse_upgrades(bool refuse);
  bool wait_for_client(std::chrono::milliseconds timeout);
  int clients_accepted() const;

  void send_text(const std::string& text);
  void send_binary(const std::string& bytes);
  void send_ping(const std::string& payload);
  void close_connection();  // starts the close handshake
  // Messages and pong payloads received from the current client so far.
  std::vector<std::string> received() const;
  std::vector<std::string> pongs() const;
  bool wait_for_messages(std::size_t count, std::chrono::milliseconds timeout) const;
  bool wait_for_pongs(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillmor::testing
