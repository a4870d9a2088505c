#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.hpp"

namespace quillmor::testing {

// A TC4-style roaster on the far end of a pseudo-terminal pair. The program under test opens
// `port_path()`; the device reads its command lines and answers every "READ" with the bytes the
// script gives (nothing when it gives none). `unplug()` closes the device's end, as pulling the
// cable does.
class ScriptedTc4Device {
 public:
  // Answer bytes for the n-th "READ" (0-based); nothing keeps the device silent.
  using Script = std::function<std::optional<std::string>(int read_index)>;

  explicit ScriptedTc4Device(Script script);
  ~ScriptedTc4Device();
  ScriptedTc4Device(const ScriptedTc4Device&) = delete;
  ScriptedTc4Device& operator=(const ScriptedTc4Device&) = delete;

  const std::string& port_path() const { return pty_.device_path(); }

  // Every command line received, without its line end.
  std::vector<std::string> commands() const;
  // When each "READ" arrived.
  std::vector<std::chrono::steady_clock::time_point> read_times() const;
  bool wait_for_reads(std::size_t count, std::chrono::milliseconds timeout) const;

  void unplug();

 private:
  void serve();

  Script script_;
  PtyPair pty_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::vector<std::chrono::steady_clock::time_point> read_times_;
  std::thread thread_;
};

// A script that answers every "READ" with the same line.
ScriptedTc4Device::Script answer_always(std::string line);

}  // namespace quillmor::testing
