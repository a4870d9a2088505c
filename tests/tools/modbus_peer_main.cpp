// A Modbus TCP unit on loopback for tests outside the C++ test program (the browser tests): it
// prints "port N" once listening, keeps holding and input registers 4 and 6 changing like two
// temperature probes, leaves the others still, and ends when its standard input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "support/modbus_peer.hpp"

int main() {
  quillmor::testing::ModbusTcpPeer peer;
  std::printf("port %u\n", static_cast<unsigned>(peer.port()));
  std::fflush(stdout);
  for (std::uint16_t tick = 0;; ++tick) {
    const auto bean = static_cast<std::uint16_t>(1800 + tick % 200);
    const auto exhaust = static_cast<std::uint16_t>(2200 + (tick * 3) % 150);
    peer.set_holding(4, bean);
    peer.set_holding(6, exhaust);
    peer.set_input(4, bean);
    peer.set_input(6, exhaust);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 100) > 0) {
      char byte;
      if (read(STDIN_FILENO, &byte, 1) <= 0) break;
    }
  }
  return 0;
}
