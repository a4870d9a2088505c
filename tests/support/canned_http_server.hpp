#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillmor::testing {

// A loopback HTTP/1.1 server on a free port that answers every request with one canned response,
// or, when silent, accepts connections and never answers (to test time-outs). One thread.
class CannedHttpServer {
 public:
  CannedHttpServer();
  ~CannedHttpServer();
  CannedHttpServer(const CannedHttpServer&) = delete;
  CannedHttpServer& operator=(const CannedHttpServer&) = delete;

  void respond(int status, std::string body, std::string content_type = "application/json");
  void go_silent();

  unsigned short port() const { return port_; }
  std::string url(const std::string& path) const;
  // Request lines received so far ("GET /path HTTP/1.1").
  std::vector<std::string> requests() const;

 private:
  void serve();
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::string content_type_;
  bool silent_ = false;
  std::vector<std::string> requests_;
  std::vector<int> held_;  // connections left unanswered
  std::thread thread_;
};

}  // namespace quillmor::testing
