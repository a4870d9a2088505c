#pragma once

#include <cstdint>

namespace quillmor::platform {

// Sets any line speed the driver accepts, not only the standard ones (termios2 with BOTHER).
// Returns 0, or the error number of the failed call.
int set_serial_line_speed(int fd, std::uint32_t baud_rate);

}  // namespace quillmor::platform
