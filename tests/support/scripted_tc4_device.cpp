/*
 * Plays a serial device from its own thread on the controller side of a pseudo-terminal. The
 * thread gathers bytes, cuts them into lines, records each line and answers from the script, while
 * the test reads the records from its own thread. A mutex guards the records and an atomic flag
 * ends the loop. The device side is held open before the thread starts, and the thread is joined
 * before the line is closed.
 */
#include "support/scripted_tc4_device.hpp"

#include <poll.h>
#include <unistd.h>

namespace quillmor::testing {

ScriptedTc4Device::ScriptedTc4Device(Script script) : script_(std::move(script)) {
  // Our own hold on the device side keeps the line up while the program closes and reopens it.
  pty_.hold_device_open();
  thread_ = std::thread([this] { serve(); });
}

ScriptedTc4Device::~ScriptedTc4Device() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void ScriptedTc4Device::unplug() {
  stop_ = true;
  // The thread polls the controller descriptor, so it must end before hang_up closes that. The
  // joinable check lets the destructor run after this without a second join.
  if (thread_.joinable()) thread_.join();
  pty_.hang_up();
}

void ScriptedTc4Device::serve() {
  std::string pending;
  int reads = 0;
  while (!stop_) {
    pollfd pfd{pty_.controller_fd(), POLLIN, 0};
    // The 20 ms limit also sets how soon an idle loop notices stop_.
    int n = ::poll(&pfd, 1, 20);
    if (n <= 0) continue;
    if (!(pfd.revents & POLLIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // hung up: nobody holds the device side
      continue;
    }
    char buf[256];
    ssize_t got = ::read(pty_.controller_fd(), buf, sizeof buf);
    if (got <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    // A command may come in pieces: "RE" waits here until "AD\n" completes it. One read may also
    // bring several lines.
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
      // The script runs outside the lock, so it may itself call commands() or read_times(). The
      // first READ gets index 0.
      if (line == "READ") answer = script_(reads++);
      if (answer && !answer->empty()) pty_.write(*answer);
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
      // Counts the reads since the device started, not since this call.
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
