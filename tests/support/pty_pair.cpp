/*
 * Gives a test the controller end of a pseudo-terminal and the path of the other end. Writes go
 * out in full, and both public reads share one loop that a deadline, a line feed or a byte count
 * can end. A descriptor of -1 means closed, which keeps the destructor from closing one a second
 * time.
 */
#include "support/pty_pair.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace quillmor::testing {

PtyPair::PtyPair() {
  char name[256] = {};
  termios raw{};
  // Raw mode turns off echo and line-end translation, so bytes cross the pair unchanged.
  cfmakeraw(&raw);
  if (openpty(&controller_, &device_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
  path_ = name;
  // The program opens its own handle; ours would only keep the line from hanging up.
  ::close(device_);
  device_ = -1;
}

PtyPair::~PtyPair() {
  if (controller_ >= 0) ::close(controller_);
  if (device_ >= 0) ::close(device_);
}

void PtyPair::write(std::string_view bytes) const {
  while (!bytes.empty()) {
    // One write may take only part of the bytes; the loop sends the rest.
    ssize_t n = ::write(controller_, bytes.data(), bytes.size());
    if (n <= 0) throw std::runtime_error("pty write failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string PtyPair::read(std::chrono::milliseconds wait, bool until_line_feed) const {
  // The cast gives the largest size_t, so the count never ends this read.
  return read_until(wait, until_line_feed, static_cast<std::size_t>(-1));
}

std::string PtyPair::read_bytes(std::size_t count, std::chrono::milliseconds wait) const {
  return read_until(wait, false, count);
}

std::string PtyPair::read_until(std::chrono::milliseconds wait, bool until_line_feed, std::size_t count) const {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    // Recomputed each round, so `wait` limits the whole read and not each poll.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{controller_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
    if (!(pfd.revents & POLLIN)) break;
    char buf[512];
    // Never asks for more than is still missing: for a count of 600, a full first read takes 512
    // and the next asks for 88.
    ssize_t n = ::read(controller_, buf, std::min(sizeof buf, count - out.size()));
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // Bytes that came in the same read after the line feed are returned too.
    if (until_line_feed && out.find('\n') != std::string::npos) break;
    if (out.size() >= count) break;
  }
  return out;
}

void PtyPair::hang_up() {
  if (controller_ >= 0) ::close(controller_);
  controller_ = -1;
}

void PtyPair::hold_device_open() {
  if (device_ < 0) device_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace quillmor::testing
