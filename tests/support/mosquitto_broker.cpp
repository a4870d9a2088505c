/*
 * Runs a real mosquitto process on a loopback port and sends messages to it as a client. The
 * constructor picks the port, writes the config and, with credentials, a password file into the
 * temporary folder, spawns the broker and then tries the port until a connect succeeds. The port
 * and credentials kept from that step are what publishing uses later, with a new client for each
 * message. The destructor ends the process and waits for it before the folder member is destroyed.
 */
#include "support/mosquitto_broker.hpp"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace quillmor::testing {
namespace {

// A completed TCP connect shows that a listener is up. No MQTT is spoken, and the socket is closed
// whatever the result.
bool accepts_connections(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Takes the strings by value because posix_spawn wants writable char pointers. Gives the exit
// code, or -1 when the program could not be started or did not exit normally.
int run_and_wait(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

unsigned short free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, which asks the kernel to pick an unused one; getsockname below reads the
  // pick back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

MosquittoBroker::MosquittoBroker(std::optional<Credentials> credentials) : credentials_(std::move(credentials)) {
  mosquitto_lib_init();
  port_ = free_loopback_port();
  const auto config = dir_.path() / "mosquitto.conf";
  {
    // The inner scope closes the stream, so the whole config is written out before the broker is
    // started and reads it.
    std::ofstream out(config);
    out << "listener " << port_ << " 127.0.0.1\n";
    // Running as root, the broker would switch to its own user and lose access to our files.
    out << "user root\n";
    out << "persistence false\n";
    if (credentials_) {
      const auto passwords = dir_.path() / "passwords";
      run_and_wait({"/usr/bin/mosquitto_passwd", "-b", "-c", passwords.string(), credentials_->user,
                    credentials_->password});
      out << "allow_anonymous false\n";
      out << "password_file " << passwords.string() << "\n";
    } else {
      out << "allow_anonymous true\n";
    }
  }
  std::vector<std::string> argv = {"/usr/sbin/mosquitto", "-c", config.string()};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const auto log = (dir_.path() / "broker.log").string();
  // Descriptor 1 must be opened on the log before 2 is made a copy of it, or stderr would go where
  // stdout pointed before.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Up to 200 tries with 10 ms between them, about two seconds of sleep. After a failed spawn pid_
  // is -1 and the loop is skipped.
  for (int i = 0; pid_ > 0 && i < 200 && !ready_; ++i) {
    ready_ = accepts_connections(port_);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

MosquittoBroker::~MosquittoBroker() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool MosquittoBroker::publish(const std::string& topic, const std::string& payload) {
  // A null client id is accepted only together with a clean session, the true here.
  mosquitto* client = mosquitto_new(nullptr, true, nullptr);
  if (client == nullptr) return false;
  if (credentials_) mosquitto_username_pw_set(client, credentials_->user.c_str(), credentials_->password.c_str());
  bool ok = mosquitto_connect(client, "127.0.0.1", port_, 30) == MOSQ_ERR_SUCCESS;
  int mid = 0;
  ok = ok && mosquitto_publish(client, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 0,
                               false) == MOSQ_ERR_SUCCESS;
  // QoS 0 is fire and forget: let the loop write the CONNECT and PUBLISH, then leave politely.
  for (int i = 0; ok && i < 5; ++i) mosquitto_loop(client, 20, 1);
  mosquitto_disconnect(client);
  for (int i = 0; i < 3; ++i) mosquitto_loop(client, 10, 1);
  mosquitto_destroy(client);
  // True means that the connection was opened and the library took the message; QoS 0 brings no
  // acknowledgement from the broker.
  return ok;
}

}  // namespace quillmor::testing
