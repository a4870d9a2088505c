#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace quillmor::testing {

// Debian's mosquitto broker on a free loopback port, started for one test and stopped with it.
// With credentials, only that user name and password may log in.
class MosquittoBroker {
 public:
  struct Credentials {
    std::string user;
    std::string password;
  };
  explicit MosquittoBroker(std::optional<Credentials> credentials = std::nullopt);
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  bool running() const { return pid_ > 0 && ready_; }
  unsigned short port() const { return port_; }

  // Publishes one QoS 0 message through a client of our own (logged in when the broker wants it).
  bool publish(const std::string& topic, const std::string& payload);

 private:
  TempDir dir_;
  std::optional<Credentials> credentials_;
  unsigned short port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A loopback TCP port nobody listens on right now.
unsigned short free_loopback_port();

}  // namespace quillmor::testing
