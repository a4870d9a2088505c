#include "support/scripted_tc4_device.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quillmor::testing {

ScriptedTc4Device::ScriptedTc4Device(Script script) : script_(std::move(script)) {
  char name[128] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  path_ = name;
  termios raw{};
  ::tcgetattr(slave_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave_, TCSANOW, &raw);
  thread_ = std::thread([this] { serve(); });
}

ScriptedTc4Device::~ScriptedTc4Device() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void ScriptedTc4Device::unplug() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // Closing our own hold on the far end first, so that the master's close hangs the line up.
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void ScriptedTc4Device::serve() {
  std::string pending;
  int reads = 0;
  while (!stop_) {
    pollfd pfd{master_, POLLIN, 0};
    int n = ::poll(&pfd, 1, 20);
    if (n <= 0 || !(pfd.revents & POLLIN)) continue;
    char buf[256];
    ssize_t got = ::read(master_, buf, sizeof buf);
    if (got <= 0) continue;
    pending.append(buf, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::optional<std::string> answer;
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(line);
        if (line == "READ") read_times_.push_back(std::chrono::steady_clock::now());
      }
      if (line == "READ") answer = script_(reads++);
      if (answer && !answer->empty()) {
        const char* p = answer->data();
        std::size_t left = answer->size();
        while (left > 0) {
          ssize_t w = ::write(master_, p, left);
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) break;
          p += w;
          left -= static_cast<std::size_t>(w);
        }
      }
    }
  }
}

std::vector<std::string> ScriptedTc4Device::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<std::chrono::steady_clock::time_point> ScriptedTc4Device::read_times() const {
  std::lock_guard lock(mutex_);
  return read_times_;
}

bool ScriptedTc4Device::wait_for_reads(std::size_t count, std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard lock(mutex_);
      if (read_times_.size() >= count) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

ScriptedTc4Device::Script answer_always(std::string line) {
  return [line = std::move(line)](int) { return std::optional<std::string>(line); };
}

}  // namespace quillmor::testing
