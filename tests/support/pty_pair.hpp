#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillmor::testing {

// A pseudo-terminal pair: the program opens `device_path()` as its serial port, the test plays the
// device on the controller side.
class PtyPair {
 public:
  PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair();

  const std::string& device_path() const { return path_; }
  int controller_fd() const { return controller_; }

  void write(std::string_view bytes) const;
  // Bytes that arrive within `wait` (empty when none); stops at the first line feed when asked.
  std::string read(std::chrono::milliseconds wait, bool until_line_feed = false) const;
  // Up to `count` bytes, returning as soon as they are there or `wait` has passed.
  std::string read_bytes(std::size_t count, std::chrono::milliseconds wait) const;
  // Closes the controller side, as an unplugged adapter would.
  void hang_up();
  // Keeps the device side open so that the pair survives while the program reopens it.
  void hold_device_open();

 private:
  std::string read_until(std::chrono::milliseconds wait, bool until_line_feed, std::size_t count) const;
  int controller_ = -1;
  int device_ = -1;
  std::string path_;
};

}  // namespace quillmor::testing
