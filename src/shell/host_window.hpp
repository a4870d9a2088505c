#pragma once

#include <cstdint>
#include <vector>

#include "lib/error.hpp"

namespace quillmor::shell {

// What a command may ask of the window that called it. The loopback host has no real window and
// answers each operation with a clear error.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual Status print() = 0;
  // The window's current content as PNG bytes.
  virtual Result<std::vector<std::uint8_t>> snapshot_png() = 0;
};

}  // namespace quillmor::shell
