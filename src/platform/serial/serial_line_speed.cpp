// The kernel's termios2 lives in <asm/termbits.h>, which clashes with <termios.h>; this file keeps
// it apart from the rest of the serial layer.
#include "platform/serial/serial_line_speed.hpp"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <utility>

namespace quillmor::platform {
namespace {

// Standard rates keep their own codes, so that other tools read the speed back as usual.
unsigned standard_code(std::uint32_t baud_rate) {
  static constexpr std::pair<std::uint32_t, unsigned> kCodes[] = {
      {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
      {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
      {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
      {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
  };
  for (auto [rate, code] : kCodes) {
    if (rate == baud_rate) return code;
  }
  return BOTHER;
}

}  // namespace

int set_serial_line_speed(int fd, std::uint32_t baud_rate) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  const unsigned code = standard_code(baud_rate);
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= code | (code << IBSHIFT);
  tio.c_ispeed = baud_rate;
  tio.c_ospeed = baud_rate;
  if (ioctl(fd, TCSETS2, &tio) != 0) return errno;
  return 0;
}

}  // namespace quillmor::platform
